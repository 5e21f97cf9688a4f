// The index builder: options, record checks, the files it leaves, and the
// indexes it builds (searched back through the library).
#include "index_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "lattice/arena.h"
#include "platform/byte_order.h"
#include "platform/cp932.h"
#include "testing/test_support.h"
#include "trcrtid.h"

namespace {

namespace fs = std::filesystem;

// Runs the builder's main function in process and keeps what it hands back. handle_ and tree_
// belong to the fixture: they hold the last build's results until the next Build or TearDown frees
// them, while handles a test opens itself are the test's to close. messages_ is what the last
// build wrote to stderr.
class BuilderTest : public ::testing::Test {
  protected:
    void TearDown() override {
        trie_close(handle_);
        kttree_free(tree_);
        mem_reset();
    }

    std::string File(const std::string& name) const { return dir_.File(name); }

    // Runs the builder; returns its result and keeps its messages.
    int Build(std::vector<std::string> args) {
        trie_close(handle_);
        kttree_free(tree_);
        handle_ = nullptr;
        tree_ = nullptr;
        // args is a copy, so the program name can be put in front. That has to come before the
        // pointers are taken, since inserting moves the strings they lead to.
        args.insert(args.begin(), "trcrtid");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        ::testing::internal::CaptureStderr();
        int result = trcrtid_main(&handle_, &tree_, int(argv.size()), argv.data());
        messages_ = ::testing::internal::GetCapturedStderr();
        if (!result) {
            EXPECT_EQ(handle_, nullptr);
            EXPECT_EQ(tree_, nullptr);
        }
        return result;
    }

    // A file that cannot be opened reads as an empty string.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Replaces any old contents. The stream is a temporary that closes at the end of the
    // statement, so the file is complete when Write returns.
    static void Write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // A binary input record with length fields of f bytes.
    static std::string Binary(const std::string& key, const std::string& data, int f = 1) {
        auto field = [f](size_t v) {
            std::string out;
            if (f == 2)
                kelva::platform::AppendLe16(out, static_cast<uint16_t>(v));
            else
                out.push_back(char(v & 0xFF));
            return out;
        };
        // The total counts the length fields as well: one byte for the key length and two fields
        // of f bytes. With f = 2, "k1" and "ABCDEFG" give 2 + 7 + 1 + 4 = 14, written 0E 00, 02,
        // k1, 07 00, ABCDEFG.
        return field(key.size() + data.size() + 1 + 2 * f) + char(key.size()) + key +
               field(data.size()) + data;
    }

    // The records stored under key (stored order), through the library.
    std::vector<std::string> Lookup(tp* h, const std::string& key) {
        std::vector<std::string> out;
        // A value is data_length raw bytes and may contain nulls, so its length is passed along.
        // Results come last stored first; inserting at the front turns them round. The search is
        // the double array's, so the handle must be of that form.
        const int length = h->info.data_length;
        for (trie_result* r = trie_search_da(h, key.c_str(), POINT); r; r = r->next)
            out.insert(out.begin(), std::string(static_cast<const char*>(r->value), length));
        return out;
    }

    kelva::testing::TempFolder dir_;
    tp* handle_ = nullptr;
    KTTree* tree_ = nullptr;
    std::string messages_;
};

// Gives the CP932 bytes of a UTF-8 literal, as the two-byte keys and file names need them.
std::string Sjis(const char8_t* utf8) {
    return kelva::platform::FromUtf8(reinterpret_cast<const char*>(utf8));
}

TEST_F(BuilderTest, EmptyUserDictionaryHasTheFixedLayout) {
    const std::string idx = File("u.idx"), dic = File("u.dic");
    ASSERT_EQ(Build({"-d", "NUL", "-i", idx, "-a", "10000", "-s", "5", "-b", "2", "-c", "2", "-Q",
                     "5", "-R", dic, "-q"}),
              1)
        << messages_;
    EXPECT_EQ(messages_, "");
    const std::string bytes = Read(idx);
    // 496 fixed bytes, 2 for each of the 31746 code table elements, 8 for each of the 41748 array
    // elements and a tail of 10000: 496 + 63492 + 333984 + 10000. The array has 31746 + 2 + 10000
    // elements.
    ASSERT_EQ(bytes.size(), 407972u);
    EXPECT_EQ(bytes.substr(298, 4), "@(#)");
    EXPECT_EQ(bytes.substr(302, 24), "7D0-7573657264696374-7D1");
    EXPECT_EQ(bytes.substr(326, 2), std::string("\n\0", 2));
    trie_info info;
    trie_info_decode(reinterpret_cast<const unsigned char*>(bytes.data()), &info);
    EXPECT_EQ(info.index_type, uint32_t(TRIE_DOUBLE_ARRAY));
    EXPECT_EQ(info.conv_table_elements, 31746);
    EXPECT_EQ(info.max_index, 41748u);
    EXPECT_EQ(info.max_used_index, 31747u);
    EXPECT_EQ(info.max_tail, 10000u);
    EXPECT_EQ(info.data_position, SPLIT);
    // The 5 bytes kept in the index and the 4-byte offset into the split file.
    EXPECT_EQ(info.data_length, 9);
    EXPECT_EQ(info.binary_data_field, 2);
    EXPECT_EQ(info.key_character_type, TWO_BYTE);
    // With no records the split file is just its header: a date, which must equal the one in the
    // index, and four zero bytes.
    const std::string stamp = Read(dic);
    ASSERT_EQ(stamp.size(), 8u);
    uint32_t date;
    std::memcpy(&date, stamp.data(), 4);
    EXPECT_EQ(date, info.date);
    EXPECT_EQ(stamp.substr(4), std::string(4, '\0'));
    EXPECT_FALSE(fs::exists(idx + "~trcrtid"));
    tp* h = trie_open(idx.c_str(), dic.c_str(), "r");
    ASSERT_NE(h, nullptr) << errno;
    EXPECT_TRUE(Lookup(h, Sjis(u8"語")).empty());
    trie_close(h);
}

TEST_F(BuilderTest, RunsThatBuildNothingFail) {
    const std::string idx = File("x.idx"), input = File("in.bin");
    Write(input, Binary("a", "1234"));
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{"-z"}, "trcrtid: illegal option -- z\n"},
        {{"-p", "m", "-b", "1", "-d", input, "-i", idx, "-h"}, "usage: trcrtid"},
        {{"-v"}, "major   @(#)"},
        {{"-d"}, "trcrtid: option requires an argument -- d\n"},
        {{"-a", "4096"}, "allocation unit size must be greater than 5120\n"},
        {{"-M", "i"}, "no specification of DAG FILE\n"},
        {{"-M", "x"}, "unknown trie type x\n"},
        {{"-M", "c", "-c", "2", "-d", File("missing")},
         "Compressed Trie with check label is only supported\nfor one byte character\n"},
        {{"-c", "3"}, "unknown optargument for option -c  3\n"},
        {{"-b", "3"}, "unknown binary data type 3\n"},
        {{"-B", "41"}, "begin_code and end_code must not be 0x0\n"},
        {{"-B", "7a", "-E", "41"}, "begin_code(7a) must be smaller than end_code(41)\n"},
        {{"-t", "-p", "m"}, "you cannot use -t and -p m option at once\n"},
        {{"-b", "1", "-H", "2", "-Q", "2"}, "you cannot use -Q and -H option at once\n"},
        {{"-t", "-Q", "2"}, "you cannot use -Q and -t option at once\n"},
        {{"-F", "5:5:1"},
         "format error or specify error of skip_num:base_num:skip_unit input=5:5:1\n"},
        {{"-A", "1:50"},
         "format error or specify error of skip_num:base_num:skip_unit input=1:50\n"},
        {{"-p", "m", "-b", "1", "-s", "65", "-d", input, "-i", idx},
         "too large data on memory(65) max=64\n"},
        {{"-d", File("missing"), "-i", idx}, "cannot open"},
    };
    // A refused run must say why and must not leave an index file; checking after each run shows
    // which one did.
    for (const auto& c : cases) {
        EXPECT_EQ(Build(c.args), 0) << c.args[0];
        EXPECT_NE(messages_.find(c.message), std::string::npos) << c.args[0] << ": " << messages_;
        EXPECT_FALSE(fs::exists(idx)) << c.args[0];
    }
    // The counterpart: the same input builds with valid options, so the failures above were due to
    // the arguments. It also shows that 5120 itself is an accepted allocation unit.
    EXPECT_EQ(Build({"-p", "m", "-b", "1", "-a", "5120", "-d", input, "-i", idx, "-q"}), 1)
        << messages_;
    // The builder speaks through the sink the library's user put in place.
    static std::string said;
    said.clear();
    trie_message_sink old = trie_set_message_sink([](const char* text) { said += text; });
    EXPECT_EQ(Build({"-M", "x"}), 0);
    trie_set_message_sink(old);
    EXPECT_NE(said.find("unknown trie type x\n"), std::string::npos) << said;
    // The sink took the text, so nothing went to stderr.
    EXPECT_EQ(messages_, "");
}

TEST_F(BuilderTest, BadRecordsFailTheBuildAndLeaveTheOldIndex) {
    const std::string idx = File("x.idx"), input = File("in.bin");
    Write(idx, "old index");
    struct Case {
        std::string input;
        std::vector<std::string> extra;
        const char* message;
    };
    // Keys may repeat but not descend, and "ab" before "a" counts as descending. The other inputs
    // hold a byte that the table chosen by -c 0 does not cover, 2 data bytes where -s 4 asks for
    // 4, and a length of 9 with just 2 bytes present.
    const std::vector<Case> cases = {
        {Binary("b", "1111") + Binary("a", "2222"), {}, "Abnormal key order at 2 b a\n"},
        {Binary("ab", "1111") + Binary("a", "2222"), {}, "Abnormal key order at 2 ab a\n"},
        {Binary("a", "1111") + Binary("b\x80", "2222"),
         {"-c", "0"},
         "Unpermissible character at line 2 80"},
        {Binary("a", "1111") + Binary("b", "22"), {}, "Abnormal data set at line 2 key b size 2\n"},
        {Binary("a", "1111") + std::string("\x09\x01", 2), {}, "data_format error\n"},
    };
    for (const auto& c : cases) {
        Write(input, c.input);
        std::vector<std::string> args = {"-p", "m",   "-b", "1", "-s", "4",
                                         "-d", input, "-i", idx, "-q"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(Build(args), 0) << c.message;
        EXPECT_NE(messages_.find(c.message), std::string::npos) << messages_;
        // The old index must survive byte for byte, with no temporary left beside it.
        EXPECT_TRUE(Read(idx) == "old index");
        EXPECT_FALSE(fs::exists(idx + "~trcrtid"));
    }
    // A split build that fails after its split file was started leaves the
    // old split file too.
    const std::string dic = File("x.dic");
    Write(dic, "old split");
    Write(input, Binary("b", "123456", 2) + Binary("a", "123456", 2));
    EXPECT_EQ(Build({"-b", "2", "-Q", "2", "-R", dic, "-d", input, "-i", idx, "-q"}), 0);
    EXPECT_TRUE(Read(dic) == "old split");
    EXPECT_FALSE(fs::exists(dic + "~trcrtid"));
    // The same with a CP932 file name: the temporary is removed as well.
    const std::string named = File(Sjis(u8"辞書.idx"));
    EXPECT_EQ(Build({"-b", "2", "-Q", "2", "-R", dic, "-d", input, "-i", named, "-q"}), 0);
    EXPECT_TRUE(fs::is_empty(dir_.Path()) ||
                std::none_of(fs::directory_iterator(dir_.Path()), fs::directory_iterator(),
                             [](const fs::directory_entry& e) {
                                 // The scan looks for the suffix in every name of the directory,
                                 // so a temporary is caught however its name was spelled on disk.
                                 return e.path().string().find("~trcrtid") != std::string::npos;
                             }));
}

TEST_F(BuilderTest, TwoByteDoubleArrayFindsEveryRecordInInputOrder) {
    const std::string idx = File("x.idx"), input = File("in.bin");
    const std::vector<std::pair<std::string, std::string>> records = {
        {Sjis(u8"京都"), "rec1"}, {Sjis(u8"東"), "rec2"},     {Sjis(u8"東京"), "rec3"},
        {Sjis(u8"東京"), "rec4"}, {Sjis(u8"東京都"), "rec5"}, {Sjis(u8"東北"), "rec6"},
        {Sjis(u8"都"), "rec7"},
    };
    std::vector<std::pair<std::string, std::string>> sorted = records;
    // A stable sort keeps rec3 before rec4 under their shared key; the lookups below rely on that
    // order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string bytes;
    for (const auto& [k, d] : sorted) bytes += Binary(k, d, 2);
    Write(input, bytes);
    for (const char* type : {"d"}) {
        ASSERT_EQ(
            Build({"-M", type, "-c", "2", "-p", "m", "-b", "2", "-d", input, "-i", idx, "-q"}), 1)
            << messages_;
        tp* h = trie_open(idx.c_str(), nullptr, "r");
        ASSERT_NE(h, nullptr) << errno;
        EXPECT_EQ(Lookup(h, Sjis(u8"東京")), (std::vector<std::string>{"rec3", "rec4"}));
        EXPECT_EQ(Lookup(h, Sjis(u8"東")), (std::vector<std::string>{"rec2"}));
        EXPECT_EQ(Lookup(h, Sjis(u8"東京都")), (std::vector<std::string>{"rec5"}));
        EXPECT_EQ(Lookup(h, Sjis(u8"東北")), (std::vector<std::string>{"rec6"}));
        EXPECT_EQ(Lookup(h, Sjis(u8"京都")), (std::vector<std::string>{"rec1"}));
        EXPECT_EQ(Lookup(h, Sjis(u8"都")), (std::vector<std::string>{"rec7"}));
        // 京 begins a stored key but is not one itself.
        EXPECT_TRUE(Lookup(h, Sjis(u8"京")).empty());
        // Seven records under six keys, as one key holds two.
        EXPECT_EQ(h->info.data_count, 6u);
        trie_close(h);
    }
}

// Walks a compressed trie with check label as its file form defines it.
std::string ClctRecords(const tp* h, const std::string& key) {
    // A word has the base in its upper 24 bits and the label, the byte that led to it, in the low
    // 8. Word 0 is different: it holds the highest index in use.
    auto word = [h](uint32_t i) {
        uint32_t w;
        std::memcpy(&w, h->trie.Data() + size_t(i) * 4, 4);
        return w;
    };
    // Slot 0 is the terminator's code; a character's slot counts from begin_of_character, starting
    // at 1.
    auto code = [h](unsigned c) {
        return c ? h->index_code_table[c - h->info.begin_of_character + 1] : h->index_code_table[0];
    };
    uint32_t s = 1;
    size_t i = 0;
    bool terminator = false;
    // The top bit marks a leaf. Past the end of the key c is 0, which asks for the terminator
    // child; the loop ends there at the latest, so it cannot run beyond the key.
    while (!(word(s) & 0x80000000u)) {
        const unsigned c = i < key.size() ? static_cast<unsigned char>(key[i]) : 0;
        const uint32_t t = (word(s) >> 8) + code(c);
        // There is no such child when the index lies beyond the highest one in use, the word is
        // free, or its label is another character.
        if (t > word(0) || word(t) == 0 || (word(t) & 0xFF) != c) return "";
        s = t;
        if (c == 0) {
            terminator = true;
            break;
        }
        ++i;
    }
    // Without leaf bit and label the rest is a tail position: 0x80000561 gives 5 and has the label
    // 'a'.
    uint32_t pos = (word(s) >> 8) & 0x7FFFFF;
    // A terminator leaf points straight at the record block. Any other leaf points at the rest of
    // the key as a null-terminated string, which must match in full and is then skipped with its
    // null.
    if (!terminator) {
        const std::string rest = key.substr(i);
        if (rest != reinterpret_cast<const char*>(h->tail.Data()) + pos) return "";
        pos += uint32_t(rest.size() + 1);
    }
    const uint8_t* block = h->tail.Data() + pos;
    // The block is a one-byte count and the records. The size 4 is fixed here, so the walk fits
    // indexes with 4-byte records and a one-byte count field.
    return std::string(reinterpret_cast<const char*>(block + 1), size_t(block[0]) * 4);
}

TEST_F(BuilderTest, CompressedTrieHoldsEveryKeyUnderItsLabels) {
    const std::string idx = File("x.idx"), input = File("in.bin");
    // The set has keys that end inside others ("a", "ab", "b") and so need terminator leaves, and
    // one, "zz", that shares nothing. Their data, "rec0" to "rec7", has the 4 bytes ClctRecords
    // expects.
    const std::vector<std::string> keys = {"a", "ab", "abc", "abd", "b", "ba", "bcd", "zz"};
    std::string bytes;
    for (size_t k = 0; k < keys.size(); ++k) bytes += Binary(keys[k], "rec" + std::to_string(k));
    Write(input, bytes);
    ASSERT_EQ(Build({"-M", "c", "-p", "m", "-b", "1", "-d", input, "-i", idx, "-q"}), 1)
        << messages_;
    ASSERT_NE(handle_, nullptr);
    for (size_t k = 0; k < keys.size(); ++k)
        EXPECT_EQ(ClctRecords(handle_, keys[k]), "rec" + std::to_string(k)) << keys[k];
    EXPECT_EQ(ClctRecords(handle_, "abe"), "");
    EXPECT_EQ(handle_->info.index_type, uint32_t(TRIE_CLCT));
    // No -F or -A is given, so these are the builder's defaults.
    EXPECT_EQ(handle_->info.skip_num, 40);
    EXPECT_EQ(handle_->info.base_num, 1000);
    EXPECT_EQ(handle_->info.reset_skip_unit, 1000);
    EXPECT_EQ(handle_->info.reset_xcheck_start_count_unit, 1000u);
    const std::string file = Read(idx);
    // The same layout as the double array's, but with one 4-byte word for an element where the
    // double array has 8 bytes.
    EXPECT_EQ(file.size(), 496 + 2 * size_t(handle_->info.conv_table_elements) +
                               4 * size_t(handle_->info.max_index) + handle_->info.max_tail);
}

TEST_F(BuilderTest, RandomKeySetsAreAllFoundInBothIndexTypes) {
    const unsigned seed = kelva::testing::TestSeed();
    std::mt19937 random(seed);
    // Few distinct characters and short keys: many shared prefixes, keys
    // that are prefixes of others and repeated keys; a small allocation
    // unit makes the arrays and the tail grow while converting.
    const std::string letters = "ab\x82\xa0z~";
    std::vector<std::string> keys;
    for (int k = 0; k < 3000; ++k) {
        // Lengths of 1 to 7 over six letters: a given one-letter key comes up about 3000 / 42 = 71
        // times, many records under one key but well below the 255 that a one-byte count can hold.
        std::string key(1 + random() % 7, ' ');
        for (char& c : key) c = letters[random() % letters.size()];
        keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    std::string input;
    for (size_t k = 0; k < keys.size(); ++k) {
        std::string data(4, '\0');
        // The record is the key's place in the sorted input, stored as the first four bytes of k;
        // expected is built from the same bytes below, so order as well as content is checked.
        std::memcpy(data.data(), &k, 4);
        input += Binary(keys[k], data);
    }
    const std::string idx = File("x.idx"), in = File("in.bin");
    Write(in, input);
    for (const char* type : {"d", "c"}) {
        ASSERT_EQ(
            Build({"-M", type, "-a", "5120", "-p", "m", "-b", "1", "-d", in, "-i", idx, "-q"}), 1)
            << messages_;
        tp* h = trie_open(idx.c_str(), nullptr, "r");
        ASSERT_NE(h, nullptr) << errno;
        for (size_t k = 0; k < keys.size();) {
            std::string expected;
            size_t j = k;
            // Equal keys stand together after sorting; the loop gathers the records of one run,
            // and k = j then jumps to the next distinct key.
            for (; j < keys.size() && keys[j] == keys[k]; ++j)
                expected += std::string(reinterpret_cast<const char*>(&j), 4);
            if (*type == 'd') {
                std::string got;
                for (const auto& r : Lookup(h, keys[k])) got += r;
                ASSERT_EQ(got, expected) << "double array, key " << keys[k] << " seed " << seed;
            } else {
                ASSERT_EQ(ClctRecords(h, keys[k]), expected)
                    << "compressed trie, key " << keys[k] << " seed " << seed;
            }
            k = j;
        }
        trie_close(h);
    }
}

TEST_F(BuilderTest, DumpBuildDumpIsByteIdentical) {
    // Keys that share prefixes, a key that is a prefix of others, several
    // records under one key, data of several lengths (one remainder empty).
    const std::vector<std::pair<std::string, std::string>> records = {
        {"a", "AAAAAA"},  {"ab", "B1xxxxx"}, {"ab", "B2"},  {"abc", "CCCCCCCCC"},
        {"abd", "DDDDD"}, {"b", "EEEEE"},    {"bc", "FFF"}, {"zz", "GG"},
    };
    // Two-byte keys spell the same letters in kana, which keeps their order.
    auto kana = [](const std::string& key) {
        std::string out;
        for (char c : key)
            out += Sjis(c == 'a'   ? u8"あ"
                        : c == 'b' ? u8"い"
                        : c == 'c' ? u8"う"
                        : c == 'd' ? u8"え"
                                   : u8"ん");
        return out;
    };
    struct Case {
        const char* name;
        std::vector<std::string> options;
        bool twoByte;
        int field;    // length fields of the binary records
        int inline_;  // on memory: the record size
    };
    const std::vector<Case> cases = {
        {"double array, split", {"-M", "d", "-c", "2", "-b", "2", "-Q", "2"}, true, 2, 0},
        {"double array, on memory", {"-M", "d", "-p", "m", "-b", "1", "-s", "4"}, false, 1, 4},
        {"compressed trie, split", {"-M", "c", "-b", "2", "-Q", "2"}, false, 2, 0},
        {"compressed trie, on memory", {"-M", "c", "-p", "m", "-b", "1", "-s", "4"}, false, 1, 4},
    };
    for (const auto& c : cases) {
        std::string input;
        for (const auto& [k, d] : records) {
            // On memory the data has to be exactly four bytes: "B2" becomes "B2.." and "AAAAAA" is
            // cut to "AAAA". Split builds take the lengths as they are.
            std::string data = c.inline_ ? (d + "....").substr(0, size_t(c.inline_)) : d;
            input += Binary(c.twoByte ? kana(k) : k, data, c.field);
        }
        Write(File("dump0"), input);
        // Round 1 builds from the input in dump0 and dumps to dump1; round 2 builds from dump1 and
        // dumps to dump2.
        for (int round = 1; round <= 2; ++round) {
            const std::string idx = File("r.idx"), dic = File("r.dic");
            std::vector<std::string> args = c.options;
            for (const std::string& a : {std::string("-R"), dic, std::string("-d"),
                                         File("dump" + std::to_string(round - 1)),
                                         std::string("-i"), idx, std::string("-q")})
                args.push_back(a);
            ASSERT_EQ(Build(args), 1) << c.name << messages_;
            tp* h = trie_open(idx.c_str(), dic.c_str(), "r");
            ASSERT_NE(h, nullptr) << c.name << " " << errno;
            std::FILE* out = std::fopen(File("dump" + std::to_string(round)).c_str(), "wb");
            ASSERT_NE(out, nullptr);
            ::testing::internal::CaptureStderr();
            EXPECT_EQ(trie_dump_file(out, h), 1) << c.name;
            ::testing::internal::GetCapturedStderr();
            std::fclose(out);
            trie_close(h);
        }
        const std::string first = Read(File("dump1")), second = Read(File("dump2"));
        EXPECT_FALSE(first.empty()) << c.name;
        EXPECT_TRUE(first == second) << c.name;
        // Every record comes back as it went in.
        EXPECT_TRUE(first == input) << c.name;
    }
}

TEST_F(BuilderTest, SplitRecordsKeepTheirRemainderInTheSplitFile) {
    const std::string idx = File("x.idx"), dic = File("x.dic"), input = File("in.bin");
    // With -Q 2 the index keeps two bytes of data and the rest goes to the split file. "AB" has no
    // rest, yet gets an entry: a length field of 2 that counts itself.
    Write(input, Binary("k1", "ABCDEFG", 2) + Binary("k2", "AB", 2));
    ASSERT_EQ(Build({"-b", "2", "-Q", "2", "-R", dic, "-d", input, "-i", idx, "-q"}), 1)
        << messages_;
    const std::string split = Read(dic);
    // Header, then "CDEFG" with its length field (7), then k2's empty remainder.
    EXPECT_EQ(split.substr(8), std::string("\x07\x00"
                                           "CDEFG"
                                           "\x02\x00",
                                           9));
    tp* h = trie_open(idx.c_str(), dic.c_str(), "r");
    ASSERT_NE(h, nullptr) << errno;
    // A stored record is the two bytes and a little-endian offset into the split file: 8, just
    // after the header, then 8 + 7 = 15 (0x0F) for the second.
    EXPECT_EQ(Lookup(h, "k1"), (std::vector<std::string>{std::string("AB\x08\0\0\0", 6)}));
    EXPECT_EQ(Lookup(h, "k2"), (std::vector<std::string>{std::string("AB\x0f\0\0\0", 6)}));
    trie_close(h);
}

TEST_F(BuilderTest, RecordCountLimitFollowsTheCountField) {
    const std::string idx = File("x.idx"), input = File("in.bin");
    std::string bytes;
    // 256 different records under one key, one more than a one-byte count can hold; -f 2 widens
    // the field and the same input builds.
    for (int k = 0; k < 256; ++k) bytes += Binary("key", std::string(1, char(k)) + "xyz");
    Write(input, bytes);
    EXPECT_EQ(Build({"-p", "m", "-b", "1", "-d", input, "-i", idx, "-q"}), 0);
    EXPECT_NE(messages_.find("too many record for one key 256\n"), std::string::npos) << messages_;
    EXPECT_FALSE(fs::exists(idx));
    ASSERT_EQ(Build({"-p", "m", "-b", "1", "-f", "2", "-d", input, "-i", idx, "-q"}), 1)
        << messages_;
    tp* h = trie_open(idx.c_str(), nullptr, "r");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Lookup(h, "key").size(), 256u);
    trie_close(h);
}

TEST_F(BuilderTest, TextInputPointsIntoTheInputFile) {
    const std::string idx = File("x.idx"), input = File("in.txt");
    Write(input, "alpha\tfirst\nbeta\tsecond\n");
    ASSERT_EQ(Build({"-t", "-d", input, "-i", idx, "-q"}), 1) << messages_;
    tp* h = trie_open(idx.c_str(), input.c_str(), "r");
    ASSERT_NE(h, nullptr) << errno;
    // The record is the offset of the data in the text file: "alpha\tfirst\n" takes 12 bytes and
    // "beta\t" 5, so "second" starts at 17 (0x11).
    EXPECT_EQ(Lookup(h, "beta"), (std::vector<std::string>{std::string("\x11\0\0\0", 4)}));
    trie_close(h);
    Write(input, "alpha\tfirst\nno separator\n");
    EXPECT_EQ(Build({"-t", "-d", input, "-i", idx, "-q"}), 0);
    EXPECT_NE(messages_.find("Warning no key data seperator **no separator\ndata_format error\n"),
              std::string::npos)
        << messages_;
}

TEST_F(BuilderTest, CodeTableFromAFile) {
    const std::string idx = File("x.idx"), input = File("in.bin"), table = File("codes.tbl");
    Write(input, Binary("ab", "1111") + Binary("b", "2222"));
    // Keys 0x20-0x7F: the terminator and 96 characters, codes given in
    // reverse; then one entry too few.
    auto tableFile = [&](uint32_t count) {
        // 64 zero bytes, first and last character in 16 bits, the number of entries in 32, then
        // the codes in 16 bits each, low byte first. The codes stay below 128, so one char holds
        // them: with 97 entries they run from 97 down to 1.
        std::string bytes(64, '\0');
        for (uint32_t v : {0x20u, 0x7Fu}) bytes += std::string{char(v), '\0'};
        kelva::platform::AppendLe32(bytes, count);
        for (uint32_t i = 0; i < count; ++i) bytes += std::string{char(count - i), '\0'};
        Write(table, bytes);
    };
    tableFile(97);
    ASSERT_EQ(Build({"-c", "0", "-C", table, "-p", "m", "-b", "1", "-d", input, "-i", idx, "-q"}),
              1)
        << messages_;
    // The table in memory has one slot more than the file gives, and that last slot is 0.
    EXPECT_EQ(handle_->index_code_table.size(), 98u);
    EXPECT_EQ(handle_->index_code_table[0], 97);
    EXPECT_EQ(handle_->index_code_table[97], 0);
    EXPECT_EQ(handle_->info.conv_table_type, 4);
    tp* h = trie_open(idx.c_str(), nullptr, "r");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Lookup(h, "ab"), (std::vector<std::string>{"1111"}));
    trie_close(h);
    tableFile(96);
    EXPECT_EQ(Build({"-c", "0", "-C", table, "-p", "m", "-b", "1", "-d", input, "-i", idx, "-q"}),
              0);
    EXPECT_EQ(messages_, "elnum mismatch\n");
}

TEST_F(BuilderTest, CodeTableByValueAndReports) {
    const std::string idx = File("x.idx"), input = File("in.bin");
    Write(input, Binary("ab", "1111") + Binary("b", "2222"));
    // Run without -q, so that the reports reach stderr for the checks below.
    ASSERT_EQ(Build({"-C", "k", "-p", "m", "-b", "1", "-d", input, "-i", idx, "-n", "-l"}), 1);
    EXPECT_EQ(handle_->index_code_table[0], 1);
    EXPECT_EQ(handle_->index_code_table[1], 2);  // the begin character
    for (const char* text :
         {"Notify Index Status of Compressed Trie\n", "\nReport KT Tree status\n",
          "\nReport KT Double Array status\n", "create kttree done\n", "Total record 2(2)\n",
          "creating index done\n"})
        EXPECT_NE(messages_.find(text), std::string::npos) << text;
    // The speed test and the dumps write no index.
    const std::string other = File("y.idx");
    ASSERT_EQ(Build({"-M", "c", "-p", "m", "-b", "1", "-d", input, "-i", other, "-e", "-D", "-q"}),
              1);
    // The build succeeds, so the missing file is due to the options and not to a failure.
    EXPECT_FALSE(fs::exists(other));
    for (const char* text : {"KTtree status\n", "Index create status\n", "a[61]  tail=b(0001)  ",
                             "LABEL=a(61), TRIE["})
        EXPECT_NE(messages_.find(text), std::string::npos) << text;
}

}  // namespace
