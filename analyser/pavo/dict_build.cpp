/*
 * Turns a word list into an index and its data file by writing the records to an input file and
 * running the index builder in-process on it. Each record carries its key, five class bytes and an
 * entry body. The builder's messages are gathered through a thread-local pointer set only around
 * the run.
 */
#include "pavo/dict_build.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "pavo/dict.h"
#include "platform/byte_order.h"
#include "trcrtid.h"

namespace kelva::pavo {

namespace {

// The builder's messages of a build on this thread; other threads' go on
// to standard error.
thread_local std::string* gMessages = nullptr;

void Collect(const char* text) {
    if (gMessages)
        *gMessages += text;
    else
        std::fputs(text, stderr);
}

}  // namespace

// Both lengths are narrowed unchecked: an item must stay under 256 bytes, and readers use only the
// low 15 bits of the data length. Two data bytes and one three-byte item give 2 + 2 + 1 + 1 + 3 =
// 9 bytes.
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

std::string BuildDictionary(const std::string& index, const std::vector<DictionaryWord>& words) {
    std::vector<DictionaryWord> sorted = words;
    // Stable, so words sharing a key keep the caller's order.
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const DictionaryWord& a, const DictionaryWord& b) { return a.key < b.key; });
    std::string input;
    for (const DictionaryWord& w : sorted) {
        // Same byte order as DecodeIndexRecord reads.
        std::string data{char(w.lc), char(w.rc), char(w.sc), char(w.pos), char(w.flags)};
        data += EntryBody(w.app, w.items);
        // The 5 covers this length field (2), the key length (1) and the data length (2).
        kelva::platform::AppendLe16(input, static_cast<uint16_t>(w.key.size() + data.size() + 5));
        input.push_back(static_cast<char>(w.key.size()));
        input += w.key;
        kelva::platform::AppendLe16(input, static_cast<uint16_t>(data.size()));
        input += data;
    }
    const std::string inputPath = index + ".in";
    // The temporary stream closes here, before the builder reads the file.
    std::ofstream(inputPath, std::ios::binary) << input;
    const std::string dic = DataFileName(index);
    std::vector<std::string> args = {"trcrtid", "-d", inputPath, "-i", index, "-b", "2", "-c",
                                     "2",       "-Q", "5",       "-R", dic,   "-S", "-q"};
    // These pointers reach into args, which must stay unchanged until the builder returns.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    tp* handle = nullptr;
    KTTree* tree = nullptr;
    std::string messages;
    gMessages = &messages;
    const trie_message_sink previous = trie_set_message_sink(Collect);
    const int ok = trcrtid_main(&handle, &tree, int(argv.size()), argv.data());
    trie_set_message_sink(previous);
    gMessages = nullptr;
    trie_close(handle);
    kttree_free(tree);
    if (!ok && messages.empty()) messages = "build failed";
    return messages;
}

}  // namespace kelva::pavo
