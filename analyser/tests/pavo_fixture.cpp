#include "pavo_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "platform/byte_order.h"
#include "platform/cp932.h"
#include "trcrtid.h"

namespace kelva::pavo::testing {

std::FILE* Stream(const std::string& bytes) {
    std::FILE* f = tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    return f;
}

std::string Sjis(const char8_t* utf8) {
    return kelva::platform::FromUtf8(reinterpret_cast<const char*>(utf8));
}

std::string EntryBody(const std::string& app, const std::vector<std::string>& items) {
    std::string body;
    kelva::platform::AppendLe16(body, static_cast<uint16_t>(app.size()));
    body += app;
    body.push_back('\0');
    for (const std::string& item : items) {
        body.push_back(static_cast<char>(item.size()));
        body += item;
    }
    return body;
}

std::string BuildDictionary(const std::string& index, const std::vector<FixtureWord>& words) {
    std::vector<FixtureWord> sorted = words;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const FixtureWord& a, const FixtureWord& b) { return a.key < b.key; });
    std::string input;
    for (const FixtureWord& w : sorted) {
        std::string data{char(w.lc), char(w.rc), char(w.sc), char(w.pos), char(w.flags)};
        data += EntryBody(w.app, w.items);
        kelva::platform::AppendLe16(input, static_cast<uint16_t>(w.key.size() + data.size() + 5));
        input.push_back(static_cast<char>(w.key.size()));
        input += w.key;
        kelva::platform::AppendLe16(input, static_cast<uint16_t>(data.size()));
        input += data;
    }
    const std::string inputPath = index + ".in";
    std::ofstream(inputPath, std::ios::binary) << input;
    const std::string dic = DataFileName(index);
    std::vector<std::string> args = {"trcrtid", "-d", inputPath, "-i", index, "-b", "2", "-c",
                                     "2",       "-Q", "5",       "-R", dic,   "-S", "-q"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    tp* handle = nullptr;
    KTTree* tree = nullptr;
    ::testing::internal::CaptureStderr();
    int ok = trcrtid_main(&handle, &tree, int(argv.size()), argv.data());
    std::string messages = ::testing::internal::GetCapturedStderr();
    trie_close(handle);
    kttree_free(tree);
    if (!ok && messages.empty()) messages = "build failed";
    return messages;
}

std::vector<IndexRecord> Lookup(Core& core, int slot, const std::string& key) {
    std::vector<IndexRecord> out;
    tp* h = dict_handle(core, slot);
    if (!h) return out;
    CoreScope scope(core);
    for (trie_result* r = trie_search_da(h, key.c_str(), POINT); r; r = r->next)
        out.push_back(DecodeIndexRecord(static_cast<const unsigned char*>(r->value)));
    std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace kelva::pavo::testing
