/*
 * Adds, deletes, looks up and lists the words of a dictionary, and creates new ones. On the way
 * in, BuildEntry checks the word, finds its part of speech in the category table and packs a
 * binary record, which the dictwrap calls store or remove. On the way out, DictLookup and DumpDict
 * unpack codes, flags and application data and hand them to a callback, which stops the run with a
 * negative result. Results are 0 or an error code; codes from the dictionary layer are combined
 * with a KVO_CAT_ value that tells the stage.
 */
#include "dict_maint.h"

#include <cstring>
#include <vector>

#include "pavo/core.h"
#include "pavo/dict.h"
#include "pavo/dict_ops.h"
#include "platform/byte_order.h"
#include "platform/file_io.h"

using namespace kelva::pavo;

namespace kelva::kvo {

namespace {

// Three codes as the key and the part of speech they lead to, in the order in which the table
// below spells its rows.
struct CategoryRow {
    uint8_t lc, rc, sc, pos;
};
constexpr uint8_t kAny = 255;

// lc.rc.sc -> part of speech; 255 matches any value. The last row ends
// the table.
constexpr CategoryRow kCategories[] = {
    {1, 1, 81, 57}, {1, 2, 81, 57}, {2, 1, 81, 57}, {2, 2, 81, 57}, {1, 13, 93, 69},
    {2, 13, 93, 69}, {8, 14, 94, 71}, {1, 14, 94, 71}, {8, 13, 93, 71}, {8, 15, 95, 66},
    {1, 3, 83, 74}, {2, 3, 83, 74}, {1, 63, 83, 74}, {2, 63, 83, 74}, {9, 16, 96, 67},
    {9, 7, 87, 67}, {1, 8, 88, 65}, {2, 8, 88, 65}, {3, 7, 87, 75}, {10, 7, 87, 75},
    {1, 7, 87, 75}, {10, 17, 97, 72}, {10, 63, 97, 72}, {1, 1, 97, 72}, {4, 9, 89, 68},
    {7, 12, 92, 73}, {5, 11, 91, 70}, {5, 10, 90, 70}, {6, 10, 90, 70}, {6, 11, 91, 70},
    {1, 1, 85, 58}, {1, 2, 85, 58}, {1, 3, 85, 58}, {1, 5, 85, 58}, {1, 63, 85, 58},
    {2, 1, 85, 58}, {2, 2, 85, 58}, {2, 5, 85, 58}, {2, 63, 85, 58}, {1, 1, 86, 58},
    {1, 63, 86, 58}, {1, 2, 86, 58}, {2, 63, 86, 58}, {85, 57, 0, 59}, {85, 63, 58, 60},
    {85, 58, 138, 61}, {85, 59, 0, 62}, {85, 39, 0, 63}, {85, 63, 75, 63}, {85, 63, 76, 64},
    {86, 57, 0, 59}, {86, 59, 0, 62}, {14, 21, 101, 1}, {101, 48, 0, 2}, {101, 63, 58, 4},
    {101, 57, 58, 3}, {101, 57, 0, 3}, {101, 62, 138, 6}, {101, 58, 138, 5}, {101, 59, 0, 7},
    {101, 63, 75, 8}, {101, 63, 76, 9}, {1, 26, 0, 77}, {2, 26, 0, 77}, {10, 26, 0, 77},
    {1, 27, 0, 77}, {1, 30, 0, 77}, {2, 30, 0, 77}, {1, 63, 10, 79}, {10, 63, 10, 79},
    {10, 17, 10, 79}, {14, 63, 14, 78}, {12, 63, 14, 78}, {20, 1, 81, 81}, {20, 2, 81, 81},
    {20, 7, 87, 81}, {20, 8, 88, 81}, {23, 1, 81, 81}, {23, 13, 93, 81}, {23, 7, 87, 81},
    {23, 8, 88, 81}, {23, 21, 101, 81}, {24, 1, 81, 81}, {24, 7, 87, 81}, {24, 63, 60, 81},
    {24, 13, 93, 81}, {24, 8, 88, 81}, {24, 19, 99, 81}, {24, 3, 83, 81}, {24, 52, 0, 81},
    {24, 62, 138, 81}, {24, 63, 65, 81}, {25, 1, 81, 81}, {27, 1, 81, 81}, {27, 8, 88, 81},
    {27, 7, 87, 81}, {27, 13, 93, 81}, {27, 1, 85, 81}, {30, 1, 81, 81}, {30, 13, 93, 81},
    {30, 7, 87, 81}, {30, 8, 88, 81}, {30, 1, 0, 81}, {30, 5, 85, 81}, {30, 3, 83, 81},
    {30, 1, 85, 81}, {30, 12, 81, 81}, {30, 26, 24, 81}, {30, 34, 0, 81}, {30, 42, 0, 81},
    {31, 255, 255, 81}, {33, 8, 88, 81}, {33, 27, 0, 81}, {33, 34, 0, 55}, {21, 1, 81, 92},
    {21, 1, 85, 92}, {21, 13, 93, 92}, {22, 1, 81, 87}, {22, 13, 93, 87}, {87, 7, 87, 93},
    {87, 1, 81, 93}, {87, 8, 88, 93}, {87, 19, 99, 93}, {87, 2, 81, 93}, {87, 1, 1, 93},
    {97, 8, 88, 90}, {97, 7, 87, 90}, {97, 1, 81, 90}, {97, 17, 97, 90}, {97, 63, 0, 90},
    {97, 63, 97, 90}, {97, 63, 10, 90}, {97, 3, 83, 90}, {97, 30, 0, 90}, {81, 255, 255, 81},
    {83, 7, 87, 92}, {83, 1, 81, 92}, {83, 8, 88, 92}, {83, 63, 85, 92}, {83, 63, 60, 92},
    {85, 1, 81, 83}, {85, 7, 87, 83}, {85, 1, 83, 83}, {88, 1, 81, 84}, {88, 8, 88, 84},
    {88, 7, 87, 84}, {89, 255, 255, 86}, {92, 255, 255, 91}, {90, 13, 93, 88}, {91, 13, 93, 88},
    {93, 13, 93, 87}, {94, 15, 94, 89}, {94, 1, 81, 89}, {95, 1, 81, 85}, {95, 8, 88, 85},
    {95, 15, 95, 85}, {95, 13, 93, 85}, {99, 34, 0, 231}, {101, 1, 81, 82}, {101, 22, 102, 82},
    {101, 1, 85, 82}, {101, 63, 85, 82}, {85, 46, 85, 83}, {85, 22, 102, 83}, {16, 22, 102, 96},
    {15, 22, 102, 96}, {15, 23, 102, 96}, {16, 23, 102, 96}, {15, 63, 65, 127}, {16, 63, 65, 127},
    {16, 63, 66, 109}, {15, 63, 66, 109}, {16, 63, 67, 179}, {15, 63, 67, 179}, {16, 63, 68, 197},
    {15, 63, 68, 197}, {16, 63, 69, 152}, {15, 63, 69, 152}, {16, 63, 70, 100}, {15, 63, 70, 100},
    {16, 63, 71, 143}, {15, 63, 71, 143}, {16, 63, 72, 170}, {15, 63, 72, 170}, {16, 63, 73, 206},
    {15, 63, 73, 206}, {16, 63, 77, 118}, {15, 63, 77, 118}, {15, 63, 78, 161}, {16, 63, 78, 161},
    {15, 63, 127, 128}, {15, 63, 83, 180}, {15, 63, 74, 215}, {102, 62, 138, 97},
    {102, 63, 75, 98}, {102, 61, 0, 99}, {65, 48, 0, 135}, {65, 63, 58, 137}, {65, 52, 0, 136},
    {65, 62, 138, 138}, {65, 63, 75, 139}, {65, 61, 0, 140}, {65, 63, 76, 141}, {65, 23, 102, 142},
    {66, 48, 0, 110}, {66, 63, 59, 111}, {66, 52, 0, 112}, {66, 62, 138, 113}, {66, 63, 75, 114},
    {66, 61, 0, 115}, {66, 63, 76, 116}, {66, 23, 102, 117}, {67, 48, 0, 188}, {67, 63, 58, 190},
    {67, 52, 0, 189}, {67, 58, 0, 191}, {67, 62, 138, 192}, {67, 63, 75, 193}, {67, 61, 0, 194},
    {67, 63, 76, 195}, {67, 23, 102, 196}, {68, 48, 0, 198}, {68, 63, 58, 200}, {68, 52, 0, 199},
    {68, 62, 138, 201}, {68, 63, 75, 202}, {68, 61, 0, 203}, {68, 63, 76, 204}, {68, 23, 102, 205},
    {69, 48, 0, 153}, {69, 63, 59, 154}, {69, 52, 0, 155}, {69, 62, 138, 156}, {69, 63, 75, 157},
    {69, 61, 75, 158}, {69, 63, 76, 159}, {69, 23, 102, 160}, {70, 48, 0, 101}, {70, 63, 59, 102},
    {70, 52, 0, 103}, {70, 62, 138, 104}, {70, 63, 75, 105}, {70, 61, 0, 106}, {70, 63, 76, 107},
    {70, 23, 102, 108}, {71, 48, 0, 144}, {71, 63, 59, 145}, {71, 52, 0, 146}, {71, 62, 138, 147},
    {71, 63, 75, 148}, {71, 61, 0, 149}, {71, 63, 76, 150}, {71, 23, 102, 151}, {72, 48, 0, 171},
    {72, 63, 58, 173}, {72, 52, 0, 172}, {72, 62, 138, 174}, {72, 63, 75, 175}, {72, 61, 0, 176},
    {72, 63, 76, 177}, {72, 23, 102, 178}, {73, 48, 0, 207}, {73, 63, 58, 209}, {73, 52, 0, 208},
    {73, 62, 138, 210}, {73, 63, 75, 211}, {73, 61, 0, 212}, {73, 63, 76, 213}, {73, 23, 102, 214},
    {77, 48, 0, 119}, {77, 63, 58, 121}, {77, 52, 0, 120}, {77, 62, 138, 122}, {77, 63, 75, 123},
    {77, 61, 0, 124}, {77, 63, 76, 125}, {77, 23, 102, 126}, {78, 48, 0, 162}, {78, 63, 58, 164},
    {78, 52, 0, 163}, {78, 62, 138, 165}, {78, 63, 138, 165}, {78, 63, 75, 166}, {78, 61, 0, 167},
    {78, 63, 76, 168}, {78, 23, 102, 169}, {15, 51, 131, 129}, {15, 56, 127, 131},
    {15, 56, 138, 130}, {15, 62, 138, 132}, {15, 63, 75, 133}, {15, 61, 0, 134},
    {127, 51, 131, 129}, {127, 56, 0, 131}, {127, 56, 138, 130}, {127, 62, 138, 132},
    {127, 63, 75, 133}, {127, 61, 0, 134}, {15, 48, 0, 181}, {15, 49, 0, 181}, {15, 54, 0, 182},
    {15, 58, 0, 185}, {15, 62, 138, 185}, {15, 63, 75, 186}, {15, 61, 0, 187}, {83, 48, 0, 181},
    {83, 49, 0, 181}, {83, 54, 0, 182}, {83, 63, 58, 183}, {83, 58, 0, 184}, {83, 62, 138, 185},
    {83, 63, 75, 186}, {83, 61, 0, 187}, {74, 50, 0, 216}, {74, 55, 0, 217}, {74, 63, 58, 218},
    {74, 62, 138, 219}, {74, 63, 75, 220}, {74, 61, 0, 221}, {11, 18, 98, 80}, {11, 59, 98, 80},
    {17, 24, 104, 12}, {18, 24, 104, 11}, {12, 19, 99, 10}, {13, 19, 99, 10}, {49, 22, 102, 40},
    {50, 62, 0, 44}, {50, 48, 0, 43}, {50, 23, 102, 42}, {50, 22, 102, 42}, {51, 22, 102, 45},
    {52, 22, 102, 41}, {53, 21, 101, 34}, {54, 53, 133, 35}, {54, 58, 0, 36}, {54, 62, 138, 37},
    {54, 59, 0, 38}, {54, 63, 75, 39}, {55, 62, 138, 54}, {56, 62, 138, 24}, {57, 46, 85, 46},
    {58, 39, 0, 49}, {59, 39, 0, 49}, {59, 62, 138, 48}, {60, 48, 0, 17}, {60, 62, 138, 21},
    {60, 63, 58, 19}, {60, 39, 0, 18}, {60, 58, 138, 20}, {60, 63, 75, 22}, {60, 63, 76, 23},
    {61, 48, 0, 26}, {61, 52, 0, 27}, {61, 63, 58, 28}, {61, 62, 138, 30}, {61, 63, 75, 31},
    {61, 61, 0, 32}, {61, 58, 138, 29}, {61, 63, 54, 25}, {61, 63, 76, 33}, {58, 62, 138, 52},
    {61, 21, 101, 51}, {61, 63, 72, 50}, {76, 62, 138, 53}, {35, 48, 0, 14}, {35, 58, 0, 15},
    {35, 5, 85, 16}, {101, 255, 255, 223}, {102, 255, 255, 225}, {25, 255, 255, 227},
    {61, 255, 255, 227}, {58, 255, 255, 229}, {59, 255, 255, 229}, {60, 255, 255, 230},
    {83, 255, 255, 226}, {85, 255, 255, 224}, {33, 37, 0, 55}, {33, 46, 0, 55}, {34, 46, 0, 55},
    {35, 46, 0, 55}, {37, 46, 0, 55}, {39, 47, 0, 55}, {35, 39, 0, 55}, {75, 39, 119, 55},
    {75, 39, 0, 55}, {33, 33, 0, 55}, {33, 35, 0, 55}, {35, 35, 0, 55}, {38, 34, 0, 55},
    {35, 42, 0, 55}, {41, 42, 0, 55}, {36, 44, 0, 55}, {37, 44, 0, 55}, {38, 44, 0, 55},
    {41, 44, 0, 55}, {37, 36, 0, 55}, {19, 25, 105, 13}, {31, 31, 0, 95}, {32, 32, 0, 56},
    {43, 43, 0, 94}, {43, 43, 81, 94}, {64, 32, 0, 94}, {32, 64, 83, 94}, {64, 64, 0, 94},
    {64, 64, 97, 94}, {255, 255, 255, 76},
    {0, 0, 0, 0},
};

// The wildcard works from the row's side alone: a caller's code of 255 is an ordinary value here
// and meets just the rows that hold 255 in that place.
bool RowMatches(const CategoryRow& r, uint8_t lc, uint8_t rc, uint8_t sc) {
    return (r.lc == kAny || r.lc == lc) && (r.rc == kAny || r.rc == rc) &&
           (r.sc == kAny || r.sc == sc);
}

// Parts the table into exact and wildcard rows for the two passes of CategoryPos.
bool HasWildcard(const CategoryRow& r) {
    return r.lc == kAny || r.rc == kAny || r.sc == kAny;
}

// The record of a word from its five codes and its application data (the
// length field and the bytes it counts).
std::string RawEntry(const std::string& word, const uint8_t codes[5], const unsigned char* app,
                     size_t appBytes) {
    std::string out;
    // appBytes includes the two bytes of the length field, so it must be at least 2; anything less
    // would wrap round to a huge n.
    const size_t n = appBytes - 2;
    // The first field counts the whole record, itself included. A 4-byte word with 3 bytes of data
    // gives 4 + 3 + 13 = 20: two for this field, one for the word length, the word, two for the
    // info length, five codes, two for the data length, the data and a closing zero.
    kelva::platform::AppendLe16(out, uint16_t(word.size() + n + 13));
    // One byte holds the word's length, which is why WordUsable refuses words over 255 bytes.
    out.push_back(char(word.size()));
    out += word;
    // Counts what follows it: five codes, the data's length field, the data and the closing zero,
    // so 3 bytes of data give 11.
    kelva::platform::AppendLe16(out, uint16_t(n + 8));
    for (int k = 0; k < 5; ++k) out.push_back(char(codes[k]));
    out.append(reinterpret_cast<const char*>(app), appBytes);
    out.push_back('\0');
    return out;
}

// Only the value 1 sets a flag; 2 or -1 leaves it clear just as 0 does.
uint8_t Flags(int erroneous, int famed) {
    return uint8_t((erroneous == 1 ? ENTRY_ERRONEOUS : 0) | (famed == 1 ? ENTRY_FAMED : 0));
}

// Words consist of two-byte characters, so an odd length is refused. With the limit of one length
// byte, the longest word is 254 bytes or 127 characters.
bool WordUsable(const char* word) {
    if (!word) return false;
    size_t w = std::strlen(word);
    return w > 0 && w <= 255 && w % 2 == 0;
}

// A match's application data with its length field: two zero bytes when
// it has none. False when the entry cannot be read.
bool ReadAppData(pvlp kernel, const DictMatch& m, std::vector<unsigned char>& out) {
    // The buffer starts at its full size so that the kernel has room to write, and is cut to the
    // real length afterwards. Its zeros also serve as the empty length field when there is no
    // data.
    out.assign(kEntryBodyMax + 1, 0);
    // Three outcomes: negative is a failure, 0 means no application data, and a positive length
    // covers the length field as well as the bytes after it.
    int length = pvl_entry_get_application_data_length(kernel, m.dict_id, m.entry);
    if (length < 0) return false;
    if (length == 0) {
        out.resize(2);
        return true;
    }
    if (pvl_entry_get_application_data(kernel, m.dict_id, m.entry, out.data(), out.size()) < 0)
        return false;
    out.resize(size_t(length));
    return true;
}

// A null member of the filter sets no condition, so an empty filter lets each match through. The
// conditions that are set must all hold.
bool Passes(const DictMatch& m, const MatchFilter& f, const std::vector<unsigned char>& app) {
    if (f.lc && *f.lc != m.info[0]) return false;
    if (f.rc && *f.rc != m.info[1]) return false;
    if (f.sc && *f.sc != m.info[2]) return false;
    // The stored bit is turned into 0 or 1 before comparing, so a filter value other than these
    // two matches nothing.
    if (f.erroneous && *f.erroneous != ((m.info[4] & ENTRY_ERRONEOUS) ? 1 : 0)) return false;
    if (f.famed && *f.famed != ((m.info[4] & ENTRY_FAMED) ? 1 : 0)) return false;
    // The comparison begins at the length field, so the filter's data must carry one in the stored
    // form, marker bit included.
    if (f.data && *f.data && std::memcmp(*f.data, app.data(), app.size()) != 0) return false;
    return true;
}

}  // namespace

// Goes through the table twice, exact rows first and wildcard rows after. 31.31.0 finds its own
// row and gives 95; 31.5.0 has none and falls to 31.*.*, which gives 81. Codes that fit nothing
// else end at the row of three wildcards with 76. Within a pass the first match wins, so that row
// has to stay behind the other wildcard rows.
int CategoryPos(uint8_t lc, uint8_t rc, uint8_t sc) {
    // An exact row is never hidden behind a wildcard row before it (31.31.0
    // is a symbol although 31.*.* comes earlier).
    for (bool wild : {false, true})
        for (const CategoryRow& r : kCategories) {
            // Tested before matching, because the end row would otherwise count as an exact match
            // for 0.0.0 and return 0 instead of letting the second pass give 76.
            if (r.pos == 0) break;
            if (HasWildcard(r) == wild && RowMatches(r, lc, rc, sc)) return r.pos;
        }
    return 0;
}

// Checks everything before it writes, so out is left as it was when an error is returned. The data
// begins with its two-byte length field; null means no application data.
int BuildEntry(const char* word, uint8_t lc, uint8_t rc, uint8_t sc, int erroneous, int famed,
               const unsigned char* data, std::string& out) {
    if (!WordUsable(word)) return KVO_BAD_ENTRY;
    // The low length byte is the length; of the high byte only the marker
    // bit is kept, so the stored length is the one checked here.
    const size_t n = data ? data[0] : 0;
    if (n + 3 > kEntryBodyMax) return KVO_BAD_ENTRY;
    const int pos = CategoryPos(lc, rc, sc);
    if (pos == 0) return KVO_NO_CATEGORY;
    // Filled with zeros, so that null data still yields a valid length field of 0.
    std::vector<unsigned char> app(n + 2, 0);
    if (data) {
        app[0] = data[0];
        // Data of 3, 0x85 and three bytes is stored as 3, 0x80 and the same three bytes.
        app[1] = data[1] & 0x80;
        std::memcpy(app.data() + 2, data + 2, n);
    }
    // The order is fixed: the readers below take lc, rc and sc from places 0 to 2 and the flags
    // from place 4. The part of speech in place 3 comes from the table, never from the caller.
    const uint8_t codes[5] = {lc, rc, sc, uint8_t(pos), Flags(erroneous, famed)};
    out = RawEntry(word, codes, app.data(), app.size());
    return 0;
}

// The slot is checked before the word. An error from BuildEntry is returned as it is, while one
// from the dictionary layer gets KVO_CAT_DICT added, so a caller can tell a refused entry from a
// failed write.
int DictAdd(pvlp kernel, int slot, const char* word, uint8_t lc, uint8_t rc, uint8_t sc,
            int erroneous, int famed, const unsigned char* data) {
    tp* trie = pvl_get_dict_by_id(kernel, slot);
    if (!trie) return KVO_NO_DICT;
    std::string entry;
    if (int r = BuildEntry(word, lc, rc, sc, erroneous, famed, data, entry)) return r;
    int r = dictwrap_add(trie, word, entry.data());
    return r ? r | KVO_CAT_DICT : 0;
}

// Works in two ways. With data, one record is built just as DictAdd builds it and that one is
// deleted. Without data, the word's stored entries are searched and those with the same codes and
// flags are deleted, whatever data they carry.
int DictDelete(pvlp kernel, int slot, const char* word, uint8_t lc, uint8_t rc, uint8_t sc,
               int erroneous, int famed, const unsigned char* data) {
    tp* trie = pvl_get_dict_by_id(kernel, slot);
    if (!trie) return KVO_NO_DICT;
    if (data) {
        std::string entry;
        if (int r = BuildEntry(word, lc, rc, sc, erroneous, famed, data, entry)) return r;
        int r = dictwrap_delete(trie, word, entry.data());
        return r ? r | KVO_CAT_DICT : 0;
    }
    // Every entry of the word with these codes and flags, each with its own
    // stored data.
    if (!WordUsable(word)) return KVO_BAD_ENTRY;
    std::vector<DictMatch> hits;
    if (dictwrap_match(kernel->core, trie, word, slot, hits)) return KVO_CAT_DICT | 1;
    // Tells that the word has no entry at all. If it has entries but none with these codes and
    // flags, the loop passes over them and the result is 0.
    if (hits.empty()) return KVO_NO_WORD;
    const uint8_t flags = Flags(erroneous, famed);
    for (const DictMatch& m : hits) {
        // Just the two known flag bits are compared, so another bit set in the stored byte does
        // not keep an entry from matching.
        if (m.info[0] != lc || m.info[1] != rc || m.info[2] != sc ||
            (m.info[4] & (ENTRY_ERRONEOUS | ENTRY_FAMED)) != flags)
            continue;
        std::vector<unsigned char> app;
        if (!ReadAppData(kernel, m, app)) return KVO_CAT_DICT | 1;
        // Built from the stored codes and not through BuildEntry, so the part of speech and the
        // flag byte are those the dictionary holds, even where the table would now give another
        // value.
        const std::string entry = RawEntry(word, m.info, app.data(), app.size());
        // The first failure ends the loop; entries deleted before it stay deleted.
        if (int r = dictwrap_delete(trie, word, entry.data())) return r | KVO_CAT_DICT;
    }
    return 0;
}

// Reports the word's entries that pass the filter, in the order the match gave them. A word
// without entries is no error here, unlike in DictDelete: the callback is not called and the
// result is 0.
int DictLookup(pvlp kernel, int slot, const char* word, const MatchFilter& filter,
              kvo_match_callback callback) {
    tp* trie = pvl_get_dict_by_id(kernel, slot);
    if (!trie) return KVO_NO_DICT;
    if (!WordUsable(word)) return KVO_BAD_ENTRY;
    std::vector<DictMatch> hits;
    if (dictwrap_match(kernel->core, trie, word, slot, hits)) return KVO_CAT_DICT | 1;
    for (const DictMatch& m : hits) {
        std::vector<unsigned char> app;
        if (!ReadAppData(kernel, m, app)) return KVO_CAT_DICT | 1;
        if (!Passes(m, filter, app)) continue;
        // The data handed over belongs to this turn of the loop and the text to the list of hits,
        // so a callback that wants to keep them must copy them.
        if (callback && callback(m.text.c_str(), m.info[0], m.info[1], m.info[2],
                                 (m.info[4] & ENTRY_ERRONEOUS) ? 1 : 0,
                                 (m.info[4] & ENTRY_FAMED) ? 1 : 0, app.data()) < 0)
            return KVO_STOPPED;
    }
    return 0;
}

// Here the callback is a source: it is asked for one word after another until it returns 0 or
// less. Without a callback the new dictionary stays empty.
int CreateDict(const char* index, kvo_entry_callback callback) {
    if (int r = dictwrap_create_empty(index)) return r | KVO_CAT_EMPTY_DICT;
    // A core of its own with the new dictionary as its only slot.
    Core core;
    // Opened for writing as well as reading, since the words are added through this handle.
    const int slot = dict_open(core, index, "r+");
    if (slot < 0) return PVL_E_DICTS | KVO_CAT_CREATE;
    tp* trie = dict_handle(core, slot);
    while (callback) {
        // Set afresh for each word, so what the callback leaves alone does not carry over from the
        // word before. Data left null means none, and a word left null ends the run with
        // KVO_BAD_ENTRY.
        char* word = nullptr;
        unsigned char lc = 0, rc = 0, sc = 0;
        int erroneous = 0, famed = 0;
        unsigned char* data = nullptr;
        if (callback(&word, &lc, &rc, &sc, &erroneous, &famed, &data) <= 0) break;
        std::string entry;
        // A refused word ends the run, and nothing here takes back the words added before it.
        if (int r = BuildEntry(word, lc, rc, sc, erroneous, famed, data, entry)) return r;
        if (int r = dictwrap_add(trie, word, entry.data())) return r | KVO_CAT_DICT;
    }
    return 0;
}

// Changes the last three characters to "bin": "user.dic" gives "user.bin". A name that already
// ends so gets ".bin" added, as in "user.bin.bin", so the dump cannot overwrite the dictionary
// itself. A name under three characters gives an empty string, which DumpDict treats as a failed
// open.
std::string DumpFileName(const std::string& index) {
    if (index.size() < 3) return {};
    if (index.compare(index.size() - 3, 3, "bin") == 0) return index + ".bin";
    return index.substr(0, index.size() - 3) + "bin";
}

// Lists a dictionary by way of a file: the dictionary layer writes its records to a dump beside
// the index, which is read back whole, taken apart record by record for the callback and deleted.
int DumpDict(const char* index, kvo_match_callback callback) {
    if (!index) return PVL_E_DICTS | KVO_CAT_CREATE;
    const std::string dump = DumpFileName(index);
    {
        // In a block of its own, so that this core is gone before the dump is read and the
        // callback runs.
        Core core;
        const int slot = dump.empty() ? -1 : dict_open(core, index, "r");
        if (slot < 0) return PVL_E_DICTS | KVO_CAT_CREATE;
        if (int r = dictwrap_dump(dict_handle(core, slot), dump.c_str())) {
            kelva::platform::DeleteFile(dump);
            return r | KVO_CAT_DICT;
        }
    }
    int status = 0;
    std::error_code ec;
    std::optional<std::string> bytes = kelva::platform::ReadWholeFile(dump, ec);
    if (!bytes) status = KVO_DUMP_SHORT;
    const auto* p = bytes ? reinterpret_cast<const unsigned char*>(bytes->data()) : nullptr;
    const size_t size = bytes ? bytes->size() : 0;
    std::vector<unsigned char> app;
    // Each turn starts at the first byte of a record. Errors leave by break and not by return, so
    // that the dump is still deleted below.
    for (size_t at = 0; !status && at < size;) {
        // R (counting itself), w, the word, the info length, five codes and
        // the application data.
        if (size - at < 2) {
            status = KVO_DUMP_SHORT;
            break;
        }
        const size_t r = kelva::platform::LoadLe16(p + at);
        // A record has at least its own length and the word's length byte, so 3 is the least.
        // Comparing with size - at, which cannot go below zero here, keeps the sum at + r from
        // having to be formed.
        if (r < 3 || r > size - at) {
            status = KVO_DUMP_SHORT;
            break;
        }
        const unsigned char* rec = p + at + 2;
        const size_t body = r - 2;
        const size_t w = rec[0];
        // The fixed parts must fit before any of them is read: word length, word, info length,
        // five codes and the data's length field. A 4-byte word needs 14 bytes, and a record of 20
        // offers 18.
        if (1 + w + 2 + 5 + 2 > body) {
            status = KVO_DUMP_SHORT;
            break;
        }
        const std::string word(reinterpret_cast<const char*>(rec + 1), w);
        const unsigned char* codes = rec + 1 + w + 2;
        const unsigned char* data = codes + 5;
        // The top bit is the marker that BuildEntry keeps and not part of the length: 0x8003 means
        // 3 bytes.
        const size_t k = kelva::platform::LoadLe16(data) & 0x7FFF;
        // The second check, possible now that the data's length is known. With a 4-byte word the
        // data begins 12 bytes in, so 3 bytes of it need 12 + 2 + 3 = 17.
        if (size_t(data - rec) + 2 + k > body) {
            status = KVO_DUMP_SHORT;
            break;
        }
        // Copied with its length field and marker, the same form in which DictLookup hands data
        // over.
        app.assign(data, data + 2 + k);
        if (callback && callback(word.c_str(), codes[0], codes[1], codes[2],
                                 (codes[4] & ENTRY_ERRONEOUS) ? 1 : 0,
                                 (codes[4] & ENTRY_FAMED) ? 1 : 0, app.data()) < 0) {
            status = KVO_STOPPED;
            break;
        }
        at += r;
    }
    // A dump that cannot be deleted is reported even when the listing went well; after an earlier
    // error the two codes are combined.
    if (!kelva::platform::DeleteFile(dump)) status = status ? status | 0x2D : 0x2D;
    return status;
}

}  // namespace kelva::kvo
