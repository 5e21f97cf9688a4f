// Makes the analyser's system dictionary and tables from the IPA
// dictionary source (the CSV lexicon, its connection matrix and id files):
// every lexicon entry mapped onto the analyser's code scheme (conjugating
// words split into stem and ending entries), the readings packed into the
// entries' application data, the connection costs aggregated onto the
// analyser's classes, and the symbol, part-of-speech, connection and
// variant-rule files and the profile written into one folder. Every entry
// left out, and every reading lost, is counted by reason.
//
// Text is CP932 throughout: the lexicon is converted on reading.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kelva::data::ipadic {

// One line of the lexicon, CP932.
struct SourceRow {
    std::string surface;
    int leftId = 0, rightId = 0, cost = 0;
    std::string pos1, pos2, pos3, pos4, ctype, cform, base, reading;
};

// Splits a CSV line (CP932); false for a line with fewer than 13 fields or
// numbers that do not read.
bool ParseRow(const std::string& line, SourceRow& row);

// An analyser entry made from a row: key, the five codes, the engine
// category of its application data, the reading (katakana, may be empty)
// and the ids its connection costs come from.
struct MappedEntry {
    std::string key;
    uint8_t lc = 0, rc = 0, sc = 0, pos = 0;
    uint8_t category = 1;
    std::string reading;
    int cost = 0;
    // The lexicon ids this entry's lc and rc stand for; -1 when the entry
    // adds nothing to that side's aggregate.
    int leftId = -1, rightId = -1;
    // The row's own ids, for ordering readings.
    int contextLeftId = -1, contextRightId = -1;
    // Counted in its classes' costs, but no record is written for it.
    bool costsOnly = false;
};

struct Report {
    size_t rows = 0;            // lexicon lines read
    size_t mappedRows = 0;      // lines that gave entries
    size_t entries = 0;         // mapped entries before merging
    size_t records = 0;         // dictionary records written
    size_t readings = 0;        // reading items written
    std::map<std::string, size_t> refused;     // lines left out, by reason
    std::map<std::string, size_t> simplified;  // kept with a detail lost, by reason
    std::map<std::string, std::string> examples;
    std::string orientation;    // how the matrix's columns were checked
    int costScale = 0, cells = 0;
    void Refuse(const std::string& reason, const std::string& example);
    void Simplify(const std::string& reason, const std::string& example);
};

// Options of the mapping.
struct Options {
    // Proper nouns whose lexicon cost is at least this are left out: the
    // analyser has no per-word cost, and rare names would otherwise win
    // over common words. 0 keeps them all.
    int properNounCostLimit = 0;
    // Content words (nouns, verbs, adjectives, prefixes; not the
    // dependent 非自立 and 接尾 ones, which are written in kana) spelled in
    // hiragana alone whose lexicon cost is at least this are left out:
    // rare kana spellings would otherwise swallow particles and endings.
    // 0 keeps them all.
    int kanaWordCostLimit = 0;
};

// Maps one row; the entries are appended. False (with the reason counted)
// when the row cannot be represented.
bool MapRow(const SourceRow& row, const Options& options, std::vector<MappedEntry>& out,
            Report& report);

// Katakana reading to the packed kana bytes of the application data (the
// low bytes of the hiragana, 0x5B for the long vowel mark); false when a
// character has no hiragana.
bool PackReading(const std::string& katakana, std::string& packed);

// The application data (without its length header) for the readings, in
// order, of an entry of the category; readings that do not fit the short
// form are dropped and counted in dropped.
std::string ReadingData(const std::vector<std::string>& packedReadings, uint8_t category,
                        size_t* dropped);

// The readings (hiragana, CP932) held by an entry's application data as
// the analyser hands it out (length header first), in order.
std::vector<std::string> ReadingsOf(const unsigned char* data);

// The connection matrix (matrix.def): rows of the previous word's right
// id, columns of the next word's left id.
struct Matrix {
    int rightSize = 0, leftSize = 0;
    std::vector<int16_t> cells;
    int At(int right, int left) const { return cells[size_t(right) * leftSize + left]; }
};
// Reads matrix.def text; throws std::runtime_error on a malformed file.
Matrix ReadMatrix(const std::string& text);

// Everything written into the output folder, by file name.
struct Output {
    std::map<std::string, std::string> tables;  // text files (CP932)
    struct Word {
        std::string key;
        uint8_t lc, rc, sc, pos;
        std::string app;
    };
    std::vector<Word> words;  // the system dictionary's records
};

// Runs the whole mapping over the lexicon folder's CSV rows (already
// CP932 lines), the matrix and the id files' text.
Output MakeAnalyserData(const std::vector<std::string>& lines, const Matrix& matrix,
                        const std::string& leftIds, const std::string& rightIds,
                        const Options& options, Report& report);

std::string FormatReport(const Report& report);

// The profile lines of the analyser's unknown-word cost from the lexicon's
// unknown-word definitions (unk.def, CP932 lines): its cost of an unknown
// kanji common noun, in the analyser's units (report.costScale of the
// generation), and the one-character letter and katakana words' cost, the
// rise over the analyser's own unknown-word cost. Empty when the
// definitions hold no such row.
std::string UnknownWordCostLines(const std::vector<std::string>& unkLines, int costScale);

// Lexicon text (EUC-JP) to CP932 lines; lines that do not convert are
// counted in the report and left out.
std::vector<std::string> ConvertLines(const std::string& eucJp, Report& report);

// The files of the folder: the system dictionary, its data file, the
// profile and the licence notice (the tables keep the analyser's default
// names).
inline constexpr const char* kIndexName = "QelConv.idx";
inline constexpr const char* kDataName = "QelConv.dic";
inline constexpr const char* kProfileName = "QEL.prf";
inline constexpr const char* kNoticeName = "QelConv-LICENSE.txt";

// Reads the lexicon folder (CSV files, matrix.def, left-id.def and
// right-id.def), maps it and writes the dictionary, the tables, the
// profile and the licence notice (a copy of the notice file with a header)
// into the output folder, each file moved into place whole. Throws
// std::runtime_error with the reason.
void GenerateFolder(const std::string& source, const std::string& notice,
                    const std::string& output, const Options& options, Report& report);

}  // namespace kelva::data::ipadic
