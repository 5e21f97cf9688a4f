// The library on the data users get: a session started by the staged
// library in the build's program folder, on the generated dictionaries,
// and the application data of every entry of the generated system
// dictionary read by the library's own reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "platform/shared_library.h"
#include "qelanlz.h"
#include "qelhtm.h"
#include "word_attributes.h"

namespace kelva::htmconv {
namespace {

const std::string kDist = KELVA_DIST;

TEST(DictionaryDataTest, TheStagedLibraryStartsTheEngineInItsOwnFolder) {
    platform::SharedLibrary library;
    ASSERT_TRUE(library.Open(kDist + "/libQelHTM.so")) << library.Error();
    auto init = library.Function<decltype(&HtmConvInit)>("HtmConvInit");
    auto term = library.Function<decltype(&HtmConvTerm)>("HtmConvTerm");
    auto error = library.Function<decltype(&HtmConvGetError)>("HtmConvGetError");
    ASSERT_TRUE(init && term && error);
    HtmConvHandle block{};
    // The engine finds the analyser and its dictionaries beside the
    // library, wherever the program runs from.
    ASSERT_EQ(init(&block, nullptr, nullptr), 1) << error(&block);
    EXPECT_EQ(error(&block), 0);
    EXPECT_EQ(term(&block), 1);
    EXPECT_EQ(error(&block), HTMCONV_E_MEMORY);
}

// Every entry's first reading, as the library reads it.
struct Dump {
    size_t entries = 0, withData = 0, parsed = 0, readings = 0;
    std::map<std::string, size_t> faults;
};
Dump* gDump = nullptr;

int CountEntry(const char* word, unsigned char, unsigned char, unsigned char, int, int,
               const unsigned char* data) {
    Dump& d = *gDump;
    ++d.entries;
    if (!data) return 0;
    const size_t size = 2 + (size_t(data[0] | data[1] << 8) & 0x7FFF);
    if (size <= 2) return 0;
    ++d.withData;
    AppDataElementList list;
    if (!ParseAppData(data, size, list)) {
        ++d.faults[std::string("does not parse: ") + word];
        return 0;
    }
    ++d.parsed;
    std::string reading;
    if (!DecodeEntryReading(list, reading)) return 0;  // read as written
    ++d.readings;
    if (reading.empty()) ++d.faults[std::string("empty reading: ") + word];
    // Entry readings are hiragana and the long mark, nothing else.
    for (size_t i = 0; i + 1 < reading.size(); i += 2) {
        const uint8_t lead = uint8_t(reading[i]), trail = uint8_t(reading[i + 1]);
        const bool kana = lead == 0x82 && trail >= 0x9F && trail <= 0xF1;
        const bool longMark = lead == 0x81 && trail == 0x5B;
        if (!kana && !longMark) {
            ++d.faults[std::string("not hiragana: ") + word];
            break;
        }
    }
    if (!IsEntryReading(reading) && reading.size() <= kMaxReplacementReading)
        ++d.faults[std::string("refused reading: ") + word];
    return 0;
}

TEST(DictionaryDataTest, EveryEntryOfTheSystemDictionaryIsReadWithItsReading) {
    platform::SharedLibrary analyser;
    ASSERT_TRUE(analyser.Open(kDist + "/libQelAnlz.so")) << analyser.Error();
    auto dump = analyser.Function<decltype(&kvo_dump_dict)>("kvo_dump_dict");
    ASSERT_TRUE(dump);
    Dump d;
    gDump = &d;
    ASSERT_EQ(dump((kDist + "/QelConv.idx").c_str(), CountEntry), 0);
    gDump = nullptr;
    std::cout << d.entries << " entries, " << d.withData << " with data, " << d.parsed
              << " parsed, " << d.readings << " with a reading\n";
    EXPECT_GT(d.entries, 100000u);
    EXPECT_EQ(d.parsed, d.withData);
    EXPECT_GT(d.readings, d.withData / 2);
    size_t shown = 0;
    for (const auto& [what, count] : d.faults)
        if (shown++ < 20) ADD_FAILURE() << what << " (" << count << ")";
}

}  // namespace
}  // namespace kelva::htmconv
