// Internals of the index builder (trcrtid_main): its settings, the build
// tree of cells, the input readers, the code table and the conversion of
// the tree into a double array or a compressed trie with check label.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "trcrtid.h"
#include "trie_handle.h"

namespace kelva::trie::builder {

// Seconds on a steady clock, for the speed test.
double SecondsNow();

// Prints a builder message on standard error.
void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));

struct Settings {
    std::string program = "trcrtid";
    uint32_t indexType = TRIE_DOUBLE_ARRAY;
    bool dagRequested = false;  // -M i: refused after parsing
    int keyCharType = ONE_BYTE;
    uint32_t begin = 0x20, end = 0xFF;
    bool beginGiven = false, endGiven = false;
    uint32_t beginOption = 0, endOption = 0;
    int codeTableType = 2;  // 2 by frequency, 3 by character value, 4 from a file
    std::string codeTableFile;
    int dataPosition = ON_DISK;
    int dataType = TEXT_DATA;
    int binaryField = 1;
    int countFieldSize = 1;
    uint32_t maxDataNumber = 255;
    int dataLength = 4;
    bool dataLengthGiven = false;
    int hybrid = -1;  // -H n
    int split = -1;   // -Q n
    std::string splitFile = "ctrie.split";
    std::string input, output;  // empty: the standard streams
    uint32_t allocUnit = ALLOC_UNIT;
    uint32_t resetUnit = UNIT_RESET;
    uint32_t buildSkip = 1, buildBase = 50, buildResetSkip = 10;      // -F
    uint32_t updateSkip = 40, updateBase = 1000, updateReset = 1000;  // -A
    uint32_t cacheBuckets = 149, cacheUnits = 20;                     // -G
    bool mmap = false, prohibit = false, compact = false;
    bool myVersionGiven = false;
    std::string myVersion;
    bool help = false;
    bool quiet = false, status = false, reports = false, dumps = false, speed = false;
};

enum class Parsed { Build, Stop, Fail };
// Parses the argument vector; Stop for -h, -v and -V (their text printed).
Parsed ParseOptions(int argc, char** argv, Settings& s);
// The checks that need no file, in their order; false after the message.
bool CheckSettings(Settings& s);
// The usage text.
void PrintUsage(const Settings& s);

// One cell of the build tree. Cells are numbered from 1; 0 means none.
struct Cell {
    uint16_t character = 0;  // 0: the terminator
    bool hasTail = false;    // a leaf reached by a real character
    std::string tail;        // the rest of the key below this cell
    std::string records;     // concatenated inline records
    uint32_t child = 0, lastChild = 0, sibling = 0;
    uint32_t element = 0;  // set by the conversion
};

struct Frequency {
    uint32_t character = 0;
    uint32_t count = 0;
    uint32_t code = 0;
};

}  // namespace kelva::trie::builder

struct KTTree {
    // Counters.
    uint64_t cells = 0, cellsWithTail = 0, cellsWithData = 0, cellsWithNext = 0, listsPlaced = 0;
    uint64_t totalKeyLength = 0, recordsRead = 0, recordsAccepted = 0, dataBytes = 0, tailBytes = 0;
    int keyCharType = ONE_BYTE;
    uint32_t begin = 0, end = 0;
    int dataLength = 0;
    std::vector<uint32_t> frequency;  // per character value
    uint32_t terminatorFrequency = 0;
    std::vector<uint16_t> codes;  // the code table it yields (E entries)
    uint32_t highestFrequentCode = 0;
    std::vector<uint32_t> path;  // cells of the previous key, from the root
    std::vector<kelva::trie::builder::Cell> cell{1};
    uint32_t rootFirst = 0, rootLast = 0;
    std::string previousKey;
    // -e: seconds at every input record and every converted key.
    std::vector<double> readTimes, convertTimes;
};

namespace kelva::trie::builder {

// One input record, as the readers hand it over.
struct Record {
    std::string key;
    std::string data;     // binary input: the record's data bytes
    uint64_t offset = 0;  // binary: the record's offset; text: the data's offset
};

// Reads the next record: 1 a record, 0 the end of the input, -1 a format
// error (message printed).
int ReadRecord(std::FILE* in, const Settings& s, uint64_t& position, Record& r);

// Checks a record (number counted from 1) against the range, the inline
// length and the previous key. Fail comes after a message naming the record.
enum class Verdict { Accept, Skip, Fail };
Verdict CheckRecord(const KTTree& t, const Settings& s, uint64_t number, const std::string& key,
                    size_t inlineSize);
// Inserts an accepted record into the tree.
void InsertRecord(KTTree& t, const std::string& key, const std::string& inlineRecord);

// The code table (by frequency, by value or from the file) and the start
// of the base search; false after a message.
bool MakeCodeTable(KTTree& t, const Settings& s, tp* h);

// Converts the tree into the handle's arrays and tail.
bool Convert(KTTree& t, const Settings& s, tp* h);
// One run of the builder over its command line: the built handle and tree,
// or null for a run that only reports. 1 on success, 0 on failure.
int Run(tp** handleOut, KTTree** treeOut, int argc, char** argv);

// Reports of -n, -l, -D and -e.
void StatusReport(const tp* h);
void TreeReport(const KTTree& t);
void IndexReport(const tp* h);
void TreeDump(const KTTree& t);
void CodeTableDump(const KTTree& t);
void ArrayDump(const tp* h);
void SpeedReport(const KTTree& t);

}  // namespace kelva::trie::builder
