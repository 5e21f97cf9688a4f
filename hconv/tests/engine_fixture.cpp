/*
 * Builds what a conversion test needs on disk and in memory, then turns the engine's result into
 * text that a test can compare. SetUp fills a folder with the analyser library and a filter; a
 * test scripts words through FakeAnalyser, with Entry and Data packing their readings, and calls
 * Start before Convert. TearDown checks that the engine holds no references.
 */
#include "engine_fixture.h"

#include "engine.h"
#include "platform/file_io.h"

namespace kelva::hconv::test {

// The array type accepts just two bytes and the terminator, so a literal of another length does
// not compile.
uint16_t Code(const char (&s)[3]) {
    return uint16_t(uint8_t(s[0]) << 8 | uint8_t(s[1]));
}

std::string FilterIndex(const std::map<uint16_t, std::vector<std::string>>& labels,
                        std::string& data) {
    // Five bytes per code from 0x889F to 0xEAA4: a label count, then a little-endian offset into
    // data. Codes outside that range would index past the string; unlisted ones keep a count of 0.
    // In SetUp's filter 亜 (0x889F) has slot 0 and offset 0; its record takes 6 bytes, so 一
    // (0x88EA) has slot 75 * 5 = 375 and offset 6.
    std::string index(size_t(0xEAA4 - 0x889F + 1) * 5, '\0');
    data.clear();
    for (const auto& [code, list] : labels) {
        const size_t slot = size_t(code - 0x889F) * 5;
        index[slot] = char(list.size());
        const size_t offset = data.size();
        for (int i = 0; i < 4; ++i) index[slot + 1 + i] = char((offset >> (8 * i)) & 0xFF);
        for (const std::string& label : list) {
            std::string text = std::string{char(code >> 8), char(code & 0xFF)} + ":" + label;
            // The length is one byte and does not count itself.
            data += char(text.size());
            data += text;
        }
    }
    return index;
}

void WriteFilter(const testing::TempFolder& folder, int kind,
                 const std::map<uint16_t, std::vector<std::string>>& labels) {
    std::string data;
    std::string index = FilterIndex(labels, data);
    folder.Write(kind == 1 ? "QELFlt.idx" : "QELFltj.idx", index);
    folder.Write(kind == 1 ? "QELFlt.dic" : "QELFltj.dic", data);
}

Bytes Entry(uint8_t kind, const std::vector<std::string>& readings) {
    Bytes items;
    for (const std::string& r : readings) {
        items.push_back(0x6F);
        items.push_back(uint8_t(r.size() / 2));
        // Only the trail byte is kept, since hiragana in CP932 share the lead byte 0x82: "あい" (82
        // A0 82 A2) becomes 6F 02 A0 A2.
        for (size_t i = 0; i + 1 < r.size(); i += 2) items.push_back(uint8_t(r[i + 1]));
    }
    Bytes e;
    if (kind == 1) {
        // The items must stay below 128 bytes here, or their length would run into the 0x80 bit.
        // The four bytes of "あい" give 84; with kind 6 they give 05 06, where the length includes
        // the kind byte.
        e.push_back(uint8_t(0x80 | items.size()));
    } else {
        e.push_back(uint8_t(items.size() + 1));
        e.push_back(kind);
    }
    e.insert(e.end(), items.begin(), items.end());
    return e;
}

Bytes Data(const std::vector<Bytes>& entries) {
    Bytes out;
    for (const Bytes& e : entries) out.insert(out.end(), e.begin(), e.end());
    return out;
}

bool FakeAnalyser::Open(const std::string& path) {
    if (!library_.Open(path)) return false;
    reset_ = library_.Function<decltype(reset_)>("fake_reset");
    addWord_ = library_.Function<decltype(addWord_)>("fake_add_word");
    failCreate_ = library_.Function<decltype(failCreate_)>("fake_fail_create");
    lastInit_ = library_.Function<decltype(lastInit_)>("fake_last_init");
    created_ = library_.Function<decltype(created_)>("fake_sessions_created");
    alive_ = library_.Function<decltype(alive_)>("fake_sessions_alive");
    // The other methods call these pointers unchecked, so they may be used only after Open has
    // returned true.
    return reset_ && addWord_ && failCreate_ && lastInit_ && created_ && alive_;
}

void FakeAnalyser::AddWord(const std::string& surface, uint8_t lc, uint8_t rc, uint8_t sc, int pos,
                           const Bytes& data, bool unknown) {
    addWord_(surface.c_str(), lc, rc, sc, pos, unknown, unsigned(data.size()), data.data(),
             data.size());
}

void EngineTest::SetUp() {
    std::error_code ec;
    auto lib = platform::ReadWholeFile(KELVA_FAKE_ANALYSER, ec);
    ASSERT_TRUE(lib);
    folder_.Write("libQelAnlz.so", *lib);
    ASSERT_TRUE(fake_.Open(folder_.File("libQelAnlz.so")));
    fake_.Reset();
    WriteFilter(folder_, 1,
                {{Code("一"), {"１"}},
                 {Code("二"), {"１"}},
                 {Code("三"), {"１"}},
                 {Code("本"), {"１"}},
                 {Code("字"), {"１"}},
                 {Code("漢"), {"３"}},
                 {Code("亜"), {"中"}}});
}

void EngineTest::TearDown() {
    // Two calls release up to two HConvInit references a test leaves behind; one left over would
    // carry the engine into the next test.
    HConvTerm();
    HConvTerm();
    ASSERT_EQ(Engine::Instance().ReferenceCount(), 0u);
}

void EngineTest::Start() {
    ASSERT_EQ(HConvInit(folder_.Path().c_str()), 1)
        << HConvGetError() << " " << Engine::Instance().LoadError();
}

std::string Describe(const HConvPhrase* r) {
    std::string out;
    for (; r; r = r->next) {
        if (!out.empty()) out += " ";
        out += r->surface ? r->surface : "(null)";
        out += "/";
        for (unsigned i = 0; i < r->readingCount; ++i)
            out += (i ? "," : "") + std::string(r->readings[i]);
        // A reading state of 1 shows as "?" after the readings.
        if (r->readingState == 1) out += "?";
        out += "/" + std::to_string(r->grade);
    }
    return out;
}

std::string EngineTest::Convert(const std::string& text, int grade, int flags) {
    // The engine gets a writable copy because it cuts long texts in place; the added byte is the
    // terminating zero.
    std::string buffer = text;
    buffer.resize(text.size() + 1);
    HConvPhrase* first = nullptr;
    if (HConvConvert(buffer.data(), grade, flags, &first) != 1)
        return "failed " + std::to_string(HConvGetError());
    return Describe(first);
}

}  // namespace kelva::hconv::test
