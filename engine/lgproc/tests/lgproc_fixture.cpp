/*
 * Each test gets its own context over a dictionary built and written to the temporary folder
 * beforehand, and the context is closed afterwards. Analyze passes a text through it and leaves
 * the phonetic string in result_ and the stop position in rest_.
 */
#include "lgproc_fixture.h"

namespace kelva::lgproc::testing {

LNG_INITPARAM ContextTest::Param(const std::string& systemPath) {
    LNG_INITPARAM p{};
    // Only the pointer is kept, so the path must outlive the returned struct.
    p.systemDictionary = systemPath.c_str();
    return p;
}

wordlist::Dictionary ContextTest::MakeDictionary() {
    auto d = wordlist::Standard();
    d.phrases.push_back({{"お", "オ", 0, 80}, {"早う", "ハヨー", 99, 1}});
    d.phrases.push_back({{"すみ", "スミ", 99, 1}, {"ませ", "マセ", 99, 252}, {"ん", "ン", 99, 1}});
    return d;
}

void ContextTest::SetUp() {
    dictionaryPath_ = folder_.Write("qd7mlg6.dic", wordlist::Build(MakeDictionary()));
    LNG_INITPARAM p = Param(dictionaryPath_);
    ASSERT_EQ(LNG_analyzeInit(&context_, &p), 0);
    ASSERT_EQ(p.resultMask, 0);
}

void ContextTest::TearDown() {
    if (context_) {
        EXPECT_EQ(LNG_analyzeEnd(context_), 0);
    }
}

int ContextTest::Analyze(const char* text, unsigned short unitMode) {
    LNG_ANALYZEPARAM p{};
    p.text = text;
    p.unitMode = unitMode;
    // Starts nonzero so that the check below proves the call cleared it.
    p.reserved = 7;
    int r = LNG_analyze(context_, &p);
    EXPECT_EQ(p.reserved, 0);
    result_ = p.result ? std::string(p.result) : std::string();
    if (p.result) {
        EXPECT_EQ(size_t(p.resultLength), result_.size());
    }
    std::free(p.result);
    rest_ = p.text;
    return r;
}

}  // namespace kelva::lgproc::testing
