#include "foundation/name_value_map.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kelva::foundation {

namespace {

std::optional<std::string> Value(const CNameValueMap& map, std::string_view name) {
    const std::string* v = map.GetValue(name);
    return v ? std::optional<std::string>(*v) : std::nullopt;
}

void Parse(CNameValueMap& map, const std::string& text) {
    map.Parse(text.data(), text.size());
}

TEST(CNameValueMap, LinesSplitAtTheFirstEqualsSign) {
    CNameValueMap map;
    Parse(map, "Version=1\r\nLevel=40\r\nKey=a=b\r\n Name = value \r\nEmpty=\r\nno equals\r\n");
    struct Case {
        const char* name;
        std::optional<std::string> value;
    } cases[] = {
        {"Version", "1"},
        {"Level", "40"},
        {"Key", "a=b"},
        {" Name ", " value "},  // blanks belong to name and value
        {"Empty", ""},
        {"", "no equals"},  // a line without "=" has the empty name
        {"Name", std::nullopt},
        {"version", std::nullopt},  // exact, case-sensitive
        {"Missing", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Value(map, c.name), c.value) << '"' << c.name << '"';
}

TEST(CNameValueMap, CrLfAndNulEndValuesSoTheyCannotCarryALineBreak) {
    // Each of CR, LF and NUL ends a line, and text after a NUL is still read.
    const char raw[] = "Url=http://a\rInjected=1\nNext=2\0Tail=3\r\n\r\n\n";
    const std::string text(raw, sizeof raw - 1);
    CNameValueMap map;
    Parse(map, text);
    EXPECT_EQ(Value(map, "Url"), "http://a");
    EXPECT_EQ(Value(map, "Injected"), "1");
    EXPECT_EQ(Value(map, "Next"), "2");
    EXPECT_EQ(Value(map, "Tail"), "3");
    EXPECT_EQ(Value(map, ""), std::nullopt);  // empty lines add nothing
}

TEST(CNameValueMap, FirstOccurrenceWinsAcrossLinesAndCalls) {
    CNameValueMap map;
    Parse(map, "A=1\nA=2");
    Parse(map, "A=3\nB=4");
    EXPECT_EQ(Value(map, "A"), "1");
    EXPECT_EQ(Value(map, "B"), "4");
}

TEST(CNameValueMap, NamesAreCodePage932Bytes) {
    CNameValueMap map;
    Parse(map, "表示=する\r\n");  // 表 is 0x95 0x5C: the trail byte is no separator
    EXPECT_EQ(Value(map, "表示"), "する");
    map.Parse(nullptr, 5);  // nothing to read
    EXPECT_EQ(Value(map, "表示"), "する");
}

}  // namespace

}  // namespace kelva::foundation
