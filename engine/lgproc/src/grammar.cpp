/*
 * Maps a lexicon entry's part of speech, type, form and surface to grammar codes through a rule
 * table. The first rule whose patterns all match decides, so narrow rules must stand before wider
 * ones. It either carries the code itself or names a block in which the form picks an offset.
 */
#include "grammar.h"

namespace kelva::lgproc::grammar {

namespace {

// A closing "*" matches any rest, even an empty one: "ab*" accepts "ab" and "abc".
bool Matches(std::string_view pattern, std::string_view value) {
    if (pattern == "*") return true;
    if (!pattern.empty() && pattern.back() == '*')
        return value.substr(0, pattern.size() - 1) == pattern.substr(0, pattern.size() - 1);
    return pattern == value;
}

// Field by field, the four levels of a part of speech.
bool PosMatches(std::string_view pattern, std::string_view pos) {
    for (int level = 0; level < 4; ++level) {
        const size_t p = pattern.find(','), v = pos.find(',');
        if (!Matches(pattern.substr(0, p), pos.substr(0, v))) return false;
        // Both sides must end at the same level: "a,*" accepts "a,b" but not "a,b,c".
        if (p == std::string_view::npos || v == std::string_view::npos)
            return p == std::string_view::npos && v == std::string_view::npos;
        pattern.remove_prefix(p + 1);
        pos.remove_prefix(v + 1);
    }
    return true;
}

}  // namespace

LexiconCodes MapLexiconEntry(std::string_view pos, std::string_view type, std::string_view form,
                             std::string_view surface) {
    LexiconCodes out;
    for (size_t i = 0; i < kLexiconRuleCount; ++i) {
        const LexiconRule& r = kLexiconRules[i];
        if (!PosMatches(r.pos, pos) || !Matches(r.type, type) || !Matches(r.form, form) ||
            !Matches(r.surface, surface))
            continue;
        if (r.kind == LexiconRule::kOne) {
            out.found = true;
            out.code = r.code;
            return out;
        }
        for (size_t b = 0; b < kLexiconBlockCount; ++b) {
            const LexiconBlockEntry& e = kLexiconBlocks[b];
            // The string_view makes this a comparison of text, not of pointers.
            if (std::string_view(e.block) != r.block || !Matches(e.form, form)) continue;
            out.found = true;
            // With base 20 and offset 3, a whole form gets code 23; a split one keeps the rule's
            // code and gets 23 as its ending code.
            if (r.kind == LexiconRule::kWhole) {
                // A whole form whose offset is "-" keeps the block's first code.
                out.code = r.base + (e.offset < 0 ? 0 : e.offset);
            } else {
                out.code = r.code;
                out.split = true;
                out.endingCode = e.offset < 0 ? 0 : r.base + e.offset;
            }
            return out;
        }
        return out;  // the rule matched but its block lacks the form
    }
    return out;
}

}  // namespace kelva::lgproc::grammar
