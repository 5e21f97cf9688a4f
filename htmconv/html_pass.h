// The two passes of a document conversion: the first pass cuts the page
// into text runs, has the engine read each run and appends it to the word
// stream; the rendering pass turns the word stream into the output form.
//
// Word stream, one block per run:
//   FF E7 FF EB, the run string, FF EA, the block's tags (each FF E9, the
//   tag text, FF E8), FF E6.
// Marks of the run string:
//   FF E2 n        the block's n-th tag (1, 2, ...)
//   FF E5          a word boundary
//   FF EE f g      a word (f 0x80, or 0x82 without markup; g grade + 1),
//                  its characters and tag marks, FF ED len reading FF EC,
//                  optionally FF E4 A0 A3 A4 A7 and the replacement
//   FF EE 81 g len an attribute word (DEL content and, inside tag texts,
//                  ALT/STANDBY/PROMPT values), its len bytes, FF ED len
//                  reading FF EC
// Length bytes and tag ordinals stay below 0xFF, so a 0xFF byte always
// opens a mark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "conversion_session.h"
#include "page_encoding.h"

namespace kelva::htmconv {

inline constexpr uint8_t kMark = 0xFF;
inline constexpr uint8_t kMarkTag = 0xE2;
inline constexpr uint8_t kMarkReplacementReading = 0xE3;
inline constexpr uint8_t kMarkAttributes = 0xE4;
inline constexpr uint8_t kMarkBoundary = 0xE5;
inline constexpr uint8_t kMarkBlockEnd = 0xE6;
inline constexpr uint8_t kMarkBlockStart = 0xE7;
inline constexpr uint8_t kMarkTagEnd = 0xE8;
inline constexpr uint8_t kMarkTagStart = 0xE9;
inline constexpr uint8_t kMarkTagList = 0xEA;
inline constexpr uint8_t kMarkRunStart = 0xEB;
inline constexpr uint8_t kMarkReadingEnd = 0xEC;
inline constexpr uint8_t kMarkReading = 0xED;
inline constexpr uint8_t kMarkWord = 0xEE;

inline constexpr uint8_t kWordFlags = 0x80;
inline constexpr uint8_t kWordNoMarkup = 0x02;
inline constexpr uint8_t kAttributeWordFlags = 0x81;
// Readings, words and replacement texts keep one length byte below 0xFF.
inline constexpr size_t kMaxStoredText = 254;

inline constexpr size_t kMaxDocuments = 32;

// One document of a conversion: the page, or a frame of it.
struct DocEntry {
    std::string url;
    std::string host;  // empty for a local file
    std::string resultFile;
    std::string partId;
    std::string downloadFile;  // in the temporary folder; empty for a local file
    std::string keywords, description, ratingLabel;  // of its META elements
    bool ownBase = false;
    bool baseWritten = false;
    bool headSeen = false;
    bool htmlSeen = false;
    bool htmlEvidence = false;  // HEAD, HTML, META or another known element
    size_t passStart = 0, passEnd = 0;
    uint8_t encoding = kEncodingUnknown;
    int state = 0;
    int depth = 0;
    int parent = -1;
};

// The documents of the session's last conversion, kept for the reuse test.
struct DocTable {
    DocEntry docs[kMaxDocuments];
    size_t count = 0;
    int deepest = 0;
    std::string storedUrl;  // entry 0's URL at the last conversion
    bool storedWithCheck = false;
};

// Contexts of the enclosing elements while a document is cut into runs.
struct RunState {
    bool noConvert = false;
    bool noMarkup = false;
    bool line = false;
    bool script = false;
    bool optionWithoutValue = false;
    uint32_t headings = 0;
};

// Element flags.
inline constexpr uint32_t kElemText = 0x1;
inline constexpr uint32_t kElemRunBreak = 0x2;
inline constexpr uint32_t kElemEmpty = 0x4;
inline constexpr uint32_t kElemLine = 0x20;
inline constexpr uint32_t kElemNoMarkup = 0x40;
inline constexpr uint32_t kElemScript = 0x800;
inline constexpr uint32_t kElemHeadings = 0x7000;

// The flags of the element named right after "<" or "</"; false when the
// name is not in the element table.
bool LookUpElement(std::string_view afterBracket, uint32_t& flags);
// Updates the run state from a tag's text (Shift-JIS) and returns its
// element flags.
uint32_t ClassifyTag(std::string_view tag, RunState& run);

// Cell flags.
inline constexpr uint32_t kCellConvertible = 0x1;
inline constexpr uint32_t kCellNoMarkup = 0x2;
inline constexpr uint32_t kCellTag = 0x10;

struct Cell {
    uint8_t bytes[3];
    uint8_t length;
    uint32_t flags;
};

inline constexpr size_t kMaxCells = 511;
inline constexpr size_t kMaxConvertible = 254;
// The engine reads at most this many bytes of a text: a run ends before
// its convertible characters would need more.
inline constexpr size_t kMaxEngineBytes = 254;
// Tags of one run; with an inserted BASE element the ordinals stay below
// 0xFF.
inline constexpr size_t kMaxRunTags = 253;

// The first pass over one document held in memory.
class FirstPass {
  public:
    FirstPass(HtmConvContext& context, DocEntry& doc, const uint8_t* data, size_t size);

    // Collects runs and appends them to the word stream until the input
    // ends. 0, or -1 with the context's last error set.
    int Run();

    // One run into the cells and the tag table: 0 after a run, 3 when the
    // input ended with it.
    int CollectRun();
    const std::vector<Cell>& Cells() const { return cells_; }
    const std::vector<std::string>& Tags() const { return tags_; }
    // The run string of the collected run (the word writer): 0 or -1.
    int WriteWords(std::string& runString);
    // Appends the run string as one block: 0 or -1.
    int WriteBlock(const std::string& runString);
    // The content check's reading of the page's description and keywords:
    // 0 or -1.
    int CheckMetaTexts();

    // Text mode: the plain text of the converted runs goes here too.
    std::string* textOut = nullptr;

  private:
    struct Char {
        uint8_t bytes[2];
        uint8_t length;  // 0 for a skipped escape sequence
        size_t inputLength;
    };
    bool NextChar(size_t pos, uint8_t& shift, Char& ch) const;
    size_t TagEnd() const;
    bool ReadTag(std::string& tag);
    bool FollowsNoCase(size_t pos, std::string_view text) const;
    // The roman-letter writer: 0, or -1 with the engine's error.
    int WriteRoman(const std::string& text, const std::vector<size_t>& cellAt, std::string& out);

    HtmConvContext& c_;
    DocEntry& doc_;
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    uint8_t shift_ = kShiftSingle;
    RunState run_;
    std::vector<Cell> cells_;
    std::vector<std::string> tags_;
    size_t convertible_ = 0, convertibleBytes_ = 0;
    uint32_t runHeadings_ = 0;  // the heading element of the run's first text
    int commentEnd_ = 0;
};

// Converts an attribute value or DEL content into attribute words;
// false with the engine's error.
bool ConvertAttributeText(std::string_view text, std::string& out, int& error);

// Appends bytes to a buffer of the session heap, at least doubling it
// when it grows; false (last error 2) when memory runs out.
bool AppendBuffer(HtmConvContext& c, WorkBuffer& b, const void* data, size_t size);

// Where the rendering pass writes: the result file's text, or the thread's
// output buffer for memory input.
struct RenderTarget {
    std::string* file = nullptr;  // null: the output buffer
};

// Rendering options of the call.
struct RenderOptions {
    uint8_t level = 0;
    uint8_t form = 4;
    bool memoryInput = false;
    bool romeOn = false;
    uint8_t longVowel = 2;
    uint8_t wordsOnly = 1;
};

// Renders the blocks of doc's word stream from begin to end into out, in
// the document's encoding. Frame sources are pointed at the result files
// of table's documents. 0, or -1 with the last error set.
int RenderStream(HtmConvContext& c, const RenderOptions& options, const DocTable& table,
                 size_t docIndex, size_t begin, size_t end, std::string& out);

// The long-vowel rule for roman readings.
std::string LongVowels(std::string_view roman, uint8_t style, bool tooltip);

// The absolute address of a reference found in a document; empty when the
// page may not lead there (another scheme, a page on a server from a local
// page, or a local file named by a page).
std::string LinkedAddress(const DocEntry& doc, std::string_view value);
// LinkedAddress of a frame source; an address of a folder ends in "/".
std::string FrameAddress(const DocEntry& doc, std::string_view value);
// A reference of a page made absolute, as jump menus and refresh
// elements need it.
std::string AbsoluteAddress(const DocEntry& doc, std::string_view value);

}  // namespace kelva::htmconv
