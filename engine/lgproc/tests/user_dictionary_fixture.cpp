/*
 * Writes a system dictionary to disk for each test and wraps the exported LNG_ calls, so that
 * tests pass plain strings and get back text they can compare. Open hands the library the path
 * that SetUp left in system_, so SetUp has to run first, and it records each context in open_.
 * TearDown ends whatever is still in that list, and End takes a context out of it so that none is
 * ended twice. Failures come back as values, either null or the result code.
 */
#include "user_dictionary_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/shared_memory.h"

namespace kelva::lgproc::testing {

void UserDictionaryTest::SetUp() {
    system_ = folder_.Write("qd7mlg6.dic", wordlist::Build(wordlist::Standard()));
}

void UserDictionaryTest::TearDown() {
    for (AnalysisContext* c : open_) EXPECT_EQ(LNG_analyzeEnd(c), 0);
}

AnalysisContext* UserDictionaryTest::Open(const std::vector<std::string>& users, int* mask) {
    LNG_INITPARAM p{};
    p.systemDictionary = system_.c_str();
    // Paths beyond LNG_DICTIONARY_SLOTS are dropped without an error, and slots with no path stay
    // null from p{}.
    for (size_t i = 0; i < users.size() && i < LNG_DICTIONARY_SLOTS; ++i)
        p.userDictionaries[i] = users[i].c_str();
    AnalysisContext* c = nullptr;
    // On failure nothing is recorded for TearDown and *mask keeps its old value.
    if (LNG_analyzeInit(&c, &p) != 0) return nullptr;
    if (mask) *mask = p.resultMask;
    open_.push_back(c);
    return c;
}

void UserDictionaryTest::End(AnalysisContext*& c) {
    EXPECT_EQ(LNG_analyzeEnd(c), 0);
    // c must have come from Open and not been ended yet: otherwise find returns end(), which erase
    // must not be given.
    open_.erase(std::find(open_.begin(), open_.end(), c));
    c = nullptr;
}

int UserDictionaryTest::Regist(AnalysisContext* c, uintptr_t dictionary, const char* surface,
                               const char* reading, int type) {
    LNG_WORDPARAM w{};
    w.dictionary = dictionary;
    w.surface = surface;
    w.reading = reading;
    w.type = short(type);
    return LNG_registWord(c, &w);
}

int UserDictionaryTest::Erase(AnalysisContext* c, uintptr_t dictionary, const char* surface,
                              const char* reading, int type) {
    LNG_WORDPARAM w{};
    w.dictionary = dictionary;
    w.surface = surface;
    w.reading = reading;
    w.type = short(type);
    return LNG_eraseWord(c, &w);
}

std::vector<std::string> UserDictionaryTest::Pickup(AnalysisContext* c, uintptr_t dictionary,
                                                    const char* surface, const char* reading,
                                                    int type) {
    LNG_WORDPARAM w{};
    w.dictionary = dictionary;
    w.surface = surface;
    w.reading = reading;
    w.type = short(type);
    const int r = LNG_pickupWord(c, &w);
    // A failure becomes a single element such as "-23", so a comparison with the expected words
    // prints the code.
    if (r) return {std::to_string(r)};
    std::vector<std::string> out;
    for (int i = 0; i < w.count; ++i)
        out.push_back(std::string(w.records[i].surface) + "," + w.records[i].reading + "," +
                      std::to_string(w.records[i].type));
    // The caller owns the array, and its texts have been copied into out by now.
    std::free(w.records);
    return out;
}

std::string UserDictionaryTest::Analyse(AnalysisContext* c, const char* text) {
    LNG_ANALYZEPARAM p{};
    p.text = text;
    const int r = LNG_analyze(c, &p);
    // Copied before the free below; a null result reads as empty text. With a nonzero code this
    // text is dropped and the code is returned in its place.
    std::string out = p.result ? p.result : "";
    std::free(p.result);
    return r ? std::to_string(r) : out;
}

UserRegistry UserDictionaryTest::Registry(AnalysisContext* c) {
    return UserRegistry(c->registryMapping->Data(), c->registryMapping->Size());
}

std::string UserDictionaryTest::FileText(const std::string& path) const {
    // Binary mode keeps each \r\n as it is on disk, since the tests compare the bytes exactly.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace kelva::lgproc::testing
