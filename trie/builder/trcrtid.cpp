// The index builder's run: options, input into the tree, code table,
// conversion and the written index. A failed run leaves no half-written
// file behind: the index and the split file are written beside their
// targets and renamed onto them only when the whole build has succeeded.
#include <cstring>
#include <memory>

#include "api.h"
#include "index_builder.h"
#include "platform/byte_order.h"
#include "platform/file_io.h"
#include "platform/stdio_stream.h"

namespace kelva::trie::builder {

namespace {

// Turns one argument vector into a built index. Run parses and checks the settings, opens the
// input and the outputs, and passes the records through InlineRecord and CheckRecord into the
// build tree. After the last record it makes the code table, converts the tree into the handle's
// arrays and writes the index. The files, the handle and the tree sit in owners local to Run, so
// an early return of 0 closes and removes what exists so far. trcrtid_main hands the finished
// handle and tree to the caller, or frees the ones the caller did not ask for.
constexpr char kTempSuffix[] = "~trcrtid";

// A file the builder writes: a temporary beside a plain-file target,
// renamed onto it by Commit; removed when dropped uncommitted.
class OutputFile {
  public:
    ~OutputFile() { Drop(); }

    bool Open(const std::string& target) {
        target_ = target;
        // A target that exists but is no plain file, such as a device, is written in place: a
        // rename would put a plain file where it stood, and Drop must not delete it. replace_
        // keeps this choice for Commit and Drop.
        replace_ = kelva::platform::IsPlainFileOrMissing(target);
        path_ = replace_ ? target + kTempSuffix : target;
        stream_ = kelva::platform::OpenStream(path_, "wb");
        return stream_ != nullptr;
    }
    void UseStandardOutput() { stream_ = stdout; }
    std::FILE* Stream() const { return stream_; }

    bool Commit() {
        // The stream is closed before the rename so that buffered data reaches the file and a
        // failed flush shows up here. path_ is cleared just on success; after a failure it still
        // names the temporary, which the destructor then deletes.
        bool ok = Close();
        if (ok && replace_) ok = kelva::platform::RenameFile(path_, target_);
        if (ok) path_.clear();
        return ok;
    }
    void Drop() {
        Close();
        if (replace_ && !path_.empty()) kelva::platform::DeleteFile(path_);
        path_.clear();
    }

  private:
    bool Close() {
        bool ok = true;
        // Standard output belongs to the process, so it is flushed instead of closed. With no
        // stream open the result is true, which lets Drop run after Commit.
        if (stream_ && stream_ != stdout)
            ok = std::fclose(stream_) == 0;
        else if (stream_)
            ok = std::fflush(stream_) == 0;
        stream_ = nullptr;
        return ok;
    }
    std::string target_, path_;
    bool replace_ = false;
    std::FILE* stream_ = nullptr;
};

// Closes the input on whichever return Run takes, but leaves standard input open for the process.
struct InputFile {
    std::FILE* stream = nullptr;
    ~InputFile() {
        if (stream && stream != stdin) std::fclose(stream);
    }
};

struct HandleCloser {
    void operator()(tp* h) const { trie_close(h); }
};

// Gives the value's bytes low byte first, whatever the host's order: 258 becomes 02 01 00 00.
std::string Little32(uint64_t v) {
    unsigned char b[4];
    kelva::platform::StoreLe32(b, uint32_t(v));
    return std::string(reinterpret_cast<char*>(b), 4);
}

// Data length of the first binary record, for data on memory without -s;
// the input is rewound afterwards. -1 on failure (message printed).
int FirstDataLength(std::FILE* in, int f) {
    unsigned char head[2 + 1 + 255 + 2];
    int length = -1;
    size_t got = std::fread(head, 1, size_t(f) + 1, in);
    if (got == size_t(f) + 1) {
        // The byte after the first f bytes is the key length, and the data length follows the key.
        // With f = 1 and the bytes 09 03 'a' 'b' 'c' 04, key is 3, the second read takes four
        // bytes and head[3] gives 4.
        const size_t key = head[f];
        if (std::fread(head, 1, key + f, in) == key + f)
            length = f == 1 ? head[key] : kelva::platform::LoadLe16(&head[key]);
    } else if (got == 0 && !std::ferror(in)) {
        length = 4;  // no record: the default stays
    }
    // The reading loop in Run must see this record again. A pipe cannot seek, so the call fails
    // there even when the length was found.
    if (std::fseek(in, 0, SEEK_SET) != 0) {
        Say("fseek() error in get_data_field_length()\n");
        Say("input may be pipe\n");
        Say("get_data_field_length() error\n");
        return -1;
    }
    if (length < 0) Say("get_data_field_length() error\n");
    return length;
}

void FillHeader(const Settings& s, trie_info& i) {
    i.index_type = s.indexType;
    i.key_character_type = int16_t(s.keyCharType);
    i.begin_of_character = uint16_t(s.begin);
    i.end_of_character = uint16_t(s.end);
    i.data_position = int16_t(s.dataPosition);
    i.data_type = int16_t(s.dataType);
    i.data_number_field_size = int16_t(s.countFieldSize);
    i.max_data_number = uint16_t(s.maxDataNumber);
    i.binary_data_field = int16_t(s.binaryField);
    i.data_length = int16_t(s.dataLength);
    i.alloc_unit = s.allocUnit;
    i.reset_xcheck_start_count_unit = s.resetUnit;
    i.realloc_prohibit_flag = s.prohibit;
    i.mmap_flag = s.mmap;
    i.cache_buckets = s.cacheBuckets;
    i.cache_units = int32_t(s.cacheUnits);
    i.conv_table_type = int16_t(s.codeTableType);
    i.file_mode = 0;
    if (s.myVersionGiven) {
        std::memset(i.my_version, 0, sizeof i.my_version);
        std::memcpy(i.my_version, s.myVersion.data(), s.myVersion.size());
    }
}

// The inline record of one input record; for split records the remainder
// goes to the split file at splitEnd (written by the caller once the
// record is accepted).
std::string InlineRecord(const Settings& s, const Record& r, uint32_t splitEnd,
                         std::string& remainder) {
    // Cleared on entry because Run reuses the string and takes a non-empty one as bytes to write
    // to the split file.
    remainder.clear();
    switch (s.dataPosition) {
        case ON_MEMORY:
            return r.data;
        case HYBRID:
            return r.data.substr(0, size_t(s.hybrid)) + Little32(r.offset);
        case SPLIT: {
            const size_t n = size_t(s.split);
            const std::string rest = r.data.size() > n ? r.data.substr(n) : std::string();
            // An empty remainder of a record without inline bytes is the zero
            // word at offset 4; any other remainder is stored.
            if (n == 0 && rest.empty()) return Little32(4);
            // The length stored ahead of the remainder counts its own field. With split = 4, a
            // 10-byte record and a one-byte field, the remainder is 07 and six bytes, while the
            // index gets the first four bytes and splitEnd.
            const uint32_t length = uint32_t(rest.size() + s.binaryField);
            if (s.binaryField == 2)
                kelva::platform::AppendLe16(remainder, static_cast<uint16_t>(length));
            else
                remainder.push_back(char(length & 0xFF));
            remainder += rest;
            return r.data.substr(0, n) + Little32(splitEnd);
        }
        default:
            return Little32(r.offset);
    }
}

}  // namespace

int Run(tp** handleOut, KTTree** treeOut, int argc, char** argv) {
    Settings s;
    if (ParseOptions(argc, argv, s) != Parsed::Build) {
        // -h after -n also shows the header a build would start from.
        if (s.help && s.status) {
            std::unique_ptr<tp, HandleCloser> h(trie_new_handle());
            if (h) {
                FillHeader(s, h->info);
                StatusReport(h.get());
            }
        }
        return 0;
    }
    if (!CheckSettings(s)) return 0;

    InputFile in;
    if (s.input.empty()) {
        in.stream = stdin;
    } else if (!(in.stream = kelva::platform::OpenStream(s.input, "rb"))) {
        Say("cannot open %s[data file]\n", s.input.c_str());
        return 0;
    }
    OutputFile out;
    if (!s.speed) {
        if (s.output.empty()) {
            out.UseStandardOutput();
        } else if (!out.Open(s.output)) {
            Say("cannot open %s[index output file]\n", s.output.c_str());
            return 0;
        }
        if (kelva::platform::IsTerminal(out.Stream())) {
            Say("output to terminal\n");
            return 0;
        }
    }
    // The length must be known before FillHeader copies it into the header and the tree takes it.
    if (s.dataPosition == ON_MEMORY && !s.dataLengthGiven) {
        s.dataLength = FirstDataLength(in.stream, s.binaryField);
        if (s.dataLength < 0) return 0;
    }
    if (s.dataLength > ADRWORKSIZE) {
        Say("too large data on memory(%d) max=%d\n", s.dataLength, int(ADRWORKSIZE));
        return 0;
    }

    std::unique_ptr<tp, HandleCloser> h(trie_new_handle());
    if (!h) return 0;
    FillHeader(s, h->info);
    if (s.status) StatusReport(h.get());

    auto tree = std::make_unique<KTTree>();
    KTTree& t = *tree;
    t.keyCharType = s.keyCharType;
    t.begin = s.begin;
    t.end = s.end;
    t.dataLength = s.dataLength;
    t.frequency.assign(s.keyCharType == TWO_BYTE ? 0x10000 : 0x100, 0);

    OutputFile split;
    // Remainders start after the eight header bytes written below: the handle's date in the first
    // four, and the zero word at offset 4 that InlineRecord refers to.
    uint32_t splitEnd = 8;
    if (s.dataPosition == SPLIT) {
        if (!split.Open(s.splitFile)) {
            Say("cannot open %s[split file]\n", s.splitFile.c_str());
            return 0;
        }
        unsigned char head[8] = {};
        kelva::platform::StoreLe32(head, h->info.date);
        if (std::fwrite(head, 1, 8, split.Stream()) != 8) {
            Say("cannot write %s[split file]\n", s.splitFile.c_str());
            return 0;
        }
    }

    if (!s.quiet) Say("create kttree\n");
    uint64_t position = 0;
    Record r;
    std::string remainder;
    for (;;) {
        int got = ReadRecord(in.stream, s, position, r);
        if (got < 0) return 0;
        if (got == 0) break;
        const uint64_t number = ++t.recordsRead;
        if (!s.quiet && number % 1000 == 0) Say("%05d data pass\r", int(number));
        // Made before the check because CheckRecord is given the size of the inline record. A
        // skipped record leaves splitEnd as it was, so the next one gets the same offset and the
        // split file has no gap.
        const std::string inlineRecord = InlineRecord(s, r, splitEnd, remainder);
        Verdict v = CheckRecord(t, s, number, r.key, inlineRecord.size());
        if (v == Verdict::Fail) return 0;
        if (v == Verdict::Skip) continue;
        if (!remainder.empty()) {
            // Offsets into the split file are stored in 32 bits, so its end has to stay within
            // 0xFFFFFFFF. The sum is taken in 64 bits to keep it from wrapping before the test.
            if (uint64_t(splitEnd) + remainder.size() > 0xFFFFFFFFu ||
                std::fwrite(remainder.data(), 1, remainder.size(), split.Stream()) !=
                    remainder.size()) {
                Say("cannot write %s[split file]\n", s.splitFile.c_str());
                return 0;
            }
            splitEnd += uint32_t(remainder.size());
        }
        InsertRecord(t, r.key, inlineRecord);
        if (s.speed) t.readTimes.push_back(SecondsNow());
    }
    if (!s.quiet) Say("create kttree done\n");

    if (!MakeCodeTable(t, s, h.get())) return 0;
    if (s.dumps) {
        TreeDump(t);
        CodeTableDump(t);
    }
    if (!Convert(t, s, h.get())) return 0;
    // Convert has run with the build's own settings; from here on the header holds the values for
    // later insertions, which ClctSkip and FreeBase read. They are set before the write so that
    // the index file carries them.
    if (s.indexType == TRIE_CLCT) {
        h->info.skip_num = uint16_t(s.updateSkip);
        h->info.base_num = uint16_t(s.updateBase);
        h->info.reset_skip_unit = uint16_t(s.updateReset);
        h->info.reset_xcheck_start_count_unit = s.updateBase;
    }
    if (s.dumps) ArrayDump(h.get());
    if (s.reports) {
        TreeReport(t);
        IndexReport(h.get());
    }
    if (s.speed) {
        SpeedReport(t);
    } else if (!trie_write_index(out.Stream(), h.get(), s.compact)) {
        Say("_write_trie_index() error\n");
        return 0;
    }
    if (!s.quiet) Say("Total record %d(%d)\n", int(t.recordsRead), int(t.recordsAccepted));
    // The split file is committed first: if that fails, a plain-file index target has not been
    // replaced yet.
    if (s.dataPosition == SPLIT && !split.Commit()) {
        Say("cannot write %s[split file]\n", s.splitFile.c_str());
        return 0;
    }
    if (!s.speed && !out.Commit()) {
        Say("cannot write %s[index output file]\n", s.output.c_str());
        return 0;
    }
    if (!s.quiet) Say("creating index done\n");
    // Cleared after the write, so the change is seen in the returned handle and not in the file.
    h->info.realloc_flag = 0;
    *handleOut = h.release();
    *treeOut = tree.release();
    return 1;
}

}  // namespace kelva::trie::builder

// The caller's handle and tree are set before the run, so a run that ends
// in an exception leaves them null; what it had made is freed by its owners.
int kelva::trie::api::trcrtid_main(tp** handle, KTTree** tree, int argc, char** argv) {
    if (handle) *handle = nullptr;
    if (tree) *tree = nullptr;
    tp* h = nullptr;
    KTTree* t = nullptr;
    const int result = kelva::trie::builder::Run(&h, &t, argc, argv);
    // Run has given up ownership by now, so an output without a place to go is freed here.
    if (handle)
        *handle = h;
    else
        kelva::trie::api::trie_close(h);
    if (tree)
        *tree = t;
    else
        delete t;
    return result;
}

void kelva::trie::api::kttree_free(KTTree* tree) {
    delete tree;
}
