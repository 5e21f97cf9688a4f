/*
 * Writes one line of padded columns per word of the chosen path, so the path must already be
 * linked through next; blank fields keep the columns aligned.
 */
#include "morpheme_dump.h"

#include <cstdio>
#include <string>

#include "char_classes.h"
#include "platform/byte_order.h"

namespace kelva::lgproc {

namespace {

// Cuts by bytes, then pads to width and adds one space, so that the next column starts at the same
// place for short and long texts.
void AppendCut(std::string& line, std::string_view text, size_t width) {
    text = text.substr(0, width);
    line.append(text);
    line.append(width - text.size(), ' ');
    line += ' ';
}

// Characters up to the first "　" (at most 16), less the small kana when
// there are two or more.
int DumpMoraLength(std::string_view reading) {
    int characters = 0, small = 0;
    for (size_t i = 0; i + 1 < reading.size() && characters < 16; i += 2) {
        const SjisChar c = CharAt(reading, i);
        if (c == CharAt("　", 0)) break;
        ++characters;
        if (IsSmallKana(c)) ++small;
    }
    // "キャ" counts 2 - 1 = 1, while a lone small kana still counts 1.
    return characters >= 2 ? characters - small : characters;
}

}  // namespace

void AppendMorphemeDump(const Lattice& lattice, StringBuffer& dump) {
    for (const LatticeNode* n = lattice.start->next; n && n != lattice.end; n = n->next) {
        const WordRecord& w = *n->word;
        std::string line;
        AppendCut(line, w.Surface(), 20);
        line += w.kind == kWordPlain || w.kind == kWordLoanword ? "(未知語) " : "         ";
        char number[16];
        std::snprintf(number, sizeof number, "%2d ", int(w.surfaceLength));
        line += number;
        // 32 bytes hold the 16 characters DumpMoraLength looks at; the column shows only 24 bytes,
        // so the count can exceed what is printed.
        const std::string_view reading = w.Reading().substr(0, 32);
        AppendCut(line, reading, 24);
        std::snprintf(number, sizeof number, "%2d ", DumpMoraLength(reading));
        line += number;
        // An accent set on the node wins over the word's own.
        std::snprintf(number, sizeof number, "%2d ",
                      n->accentType != kAccentUnset ? int(n->accentType) : int(w.accentType));
        line += number;
        line += "   ";
        if (n->posCode) {
            std::snprintf(number, sizeof number, "%4d ", int(n->posCode));
            line += number;
        } else {
            line += "     ";
        }
        // The cost is the first two bytes of the items, high byte first, and is read only under
        // this flag.
        if (w.itemFlags & kItemCost) {
            std::snprintf(number, sizeof number, "%6d", int(kelva::platform::LoadBe16(w.Items())));
            line += number;
        } else {
            line += "      ";
        }
        line += " \r\n";
        dump.Append(line);
    }
}

}  // namespace kelva::lgproc
