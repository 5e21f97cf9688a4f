#include "unit_stages.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "accent_rules.h"
#include "analysis_context.h"
#include "best_path.h"
#include "char_classes.h"
#include "grammar.h"
#include "in_text_command.h"
#include "latin_reading.h"
#include "lng_codes.h"
#include "morpheme_dump.h"
#include "number_segments.h"
#include "number_words.h"
#include "numeral_readings.h"
#include "path_reshape.h"
#include "phonetic_writer.h"
#include "phrase_grouping.h"
#include "platform/byte_order.h"
#include "sentence_scanner.h"
#include "word_lattice.h"

namespace kelva::lgproc {

namespace {

int PunctuationBoundary(std::string_view surface) {
    if (surface.size() != 2) return 0;
    switch (CharAt(surface, 0)) {
        case ch::kQuestion:
            return kBoundaryQuestion;
        case ch::kKuten:
        case ch::kExclamation:
        case ch::kPeriod:
            return kBoundarySentence;
        case ch::kTouten:
        case ch::kComma:
            return kBoundaryComma;
        case ch::kMiddleDot:
            return kBoundaryShortPause;
        default:
            return 0;
    }
}

// Prosodic category, subcategory and third attribute of a path word.
void SetCategories(const LatticeNode& node, PhoneticWord& word) {
    const WordRecord& w = *node.word;
    const int code = node.posCode;
    const int next = node.next ? node.next->posCode : 0;
    if (w.kind == kWordPlain || w.kind == kWordLoanword) {
        word.category = 1;
        const SjisChar c = w.surfaceLength ? CharAt(w.Surface(), 0) : 0;
        word.subcategory = w.kind == kWordPlain && IsLatinLetter(c) ? 5 : 2;
    } else if (const grammar::PosRow* row = grammar::RowOf(code)) {
        word.category = row->accent[0];
        word.thirdAttribute = row->accent[1];
        word.subcategory = row->accent[2];
    }
    const bool beforeParticle = (next >= 147 && next <= 153) || (next >= 161 && next <= 178) ||
                                (next >= 181 && next <= 184);
    if (code == 41 || code == 42 || code == 67 || code == 68 || code == 99 || code == 100) {
        if (beforeParticle)
            word.thirdAttribute = 1;
        else if (next < 480 || next > 484)
            word.thirdAttribute = 2;
    }
    if ((code == 41 || code == 42 || code == 67 || code == 68) && word.thirdAttribute == 2)
        word.lowersAccent = true;
    if (code == 127 && (next < 504 || next > 522))
        word.category = 1, word.thirdAttribute = 0, word.subcategory = 7;
    if (node.flags & kNodeJoined) {
        word.subcategory = 8;
        word.joinedCategory = (node.flags & kNodeJoinedAdjective) ? 7 : 6;
    }
    if (code >= 5 && code <= 8) word.subcategory = 6;
    // The other-symbol code is the dash class and the space word the
    // short pause, as the symbol rules read them.
    if (code >= kCodeSymbolPause && code <= kCodeSpace && code != kCodeSymbol) word.category = 16;
    if (code == kCodeSentenceEnd) word.subcategory = 1;
    if (code == kCodeSymbolPause) word.subcategory = 4;
    if (code == kCodeClosing) word.subcategory = 3;
    if (code == kCodeComma) word.subcategory = 2;
    if (code == kCodeOtherSymbol) {
        word.subcategory = 5;
        if (w.readingLength && next >= 250 && next <= 313) word.category = 1, word.subcategory = 4;
    }
    if (code == kCodeSpace) word.subcategory = 6;
    word.posCode = code;
    const std::string_view surface = w.Surface();
    int kanji = 0;
    for (size_t i = 0; i + 1 < surface.size(); i += 2, ++kanji)
        if (!IsKanji(CharAt(surface, i))) kanji = -1000;
    word.kanjiChars = uint8_t(std::clamp(kanji, 0, 255));
    // Phrase markers and combination rules from the dictionary.
    const uint8_t* items = w.Items() + ((w.itemFlags & kItemCost) ? 2 : 0);
    if (w.itemFlags & kItemAccentPair) {
        for (int k = 0; k < 2; ++k) {
            word.accentAttributes[2 * k] = uint8_t(items[k] >> 4);
            word.accentAttributes[2 * k + 1] = uint8_t(items[k] & 15);
        }
        items += 2;
    }
    if (w.itemFlags & kItemCompound) {
        // A compound takes its category from its record; one that ends
        // as an ichidan or suru verb stem lowers its accent, unless a
        // particle or an ichidan ending follows.
        if (code == kPosCompound) {
            word.category = items[10] ? items[10] : 1;
            if (items[3] == 8 && (items[4] == 2 || items[4] == 3) && !beforeParticle &&
                (next < 480 || next > 484))
                word.lowersAccent = true;
        }
        items += kCompoundRecordSize;
    }
    if (w.itemFlags & kItemExtra)
        for (int k = 0; k < 4; ++k) word.accentAttributes[4 + k] = uint8_t(items[k] & 15);
    // A flat compound of kanji keeps a compound it ends flat, unless the
    // lexicon gave it a rule of its own.
    const bool kanjiStart = surface.size() >= 6 && IsKanji(CharAt(surface, 0)) &&
                            IsKanji(CharAt(surface, 2)) && IsKanji(CharAt(surface, 4));
    if (word.category == 1 && kanjiStart && w.readingLength > 3 && w.accentType == 0 &&
        word.accentAttributes[2] == 0)
        word.accentAttributes[2] = 7;
    // A word of a pronunciation command stands as an accent phrase of its own.
    if (node.flags & kNodePronunciation) word.accentAttributes[0] = word.accentAttributes[1] = 1;
}

// A reading with "＿" inside is one accent phrase per part; the parts
// after the first begin their own accent phrase.
void AppendSplitWords(PhoneticWord word, std::vector<PhoneticWord>& words) {
    std::u16string reading = word.reading;
    while (!reading.empty() && reading.front() == ch::kUnderscore) reading.erase(0, 1);
    while (!reading.empty() && reading.back() == ch::kUnderscore) reading.pop_back();
    size_t start = 0;
    for (bool first = true;; first = false) {
        const size_t end = reading.find(char16_t(ch::kUnderscore), start);
        PhoneticWord part = word;
        part.reading = reading.substr(start, end == std::u16string::npos ? end : end - start);
        if (!first) part.accentAttributes[0] = 1;
        if (end == std::u16string::npos) {
            words.push_back(std::move(part));
            return;
        }
        part.endsPiece = false;
        part.boundary = kBoundaryNone;
        words.push_back(std::move(part));
        start = end + 1;
    }
}

bool IsKanaSurface(std::string_view surface) {
    for (size_t i = 0; i + 1 < surface.size(); i += 2)
        if (!IsKatakana(CharAt(surface, i)) && !IsHiragana(CharAt(surface, i)) &&
            CharAt(surface, i) != ch::kLongVowel)
            return false;
    return !surface.empty();
}

bool IsLoneSmallKana(std::u16string_view reading) {
    return reading.size() == 1 &&
           (IsSmallKana(reading[0]) || reading[0] == 0x8395 || reading[0] == 0x8396);  // ヵ ヶ
}

constexpr size_t kMaxUnitWords = 512;

void LowerBoundary(PhoneticWord& word, int boundary) {
    word.boundary = uint8_t(std::min<int>(word.boundary, boundary));
}

// A dash such as "－" standing as a symbol (not as a word before an
// auxiliary).
bool IsDash(const LatticeNode& node) {
    const int next = node.next ? node.next->posCode : 0;
    return node.posCode == kCodeOtherSymbol && node.word->kind != kWordUser &&
           !(node.word->readingLength && next >= 250 && next <= 313);
}

bool IsLetterOrKana(SjisChar c) {
    return IsLetter(c) || IsKatakana(c) || IsHiragana(c) || c == ch::kLongVowel;
}

// Whether a dash that is not read separates its neighbours with a comma:
// between two words with records, when it stands between letters or kana
// or before a content word, a prefix, a numeral or a symbol.
bool DashSeparates(const Lattice& lattice, const LatticeNode& dash) {
    const LatticeNode* before = dash.prev;
    const LatticeNode* after = dash.next;
    if (!before || !after || before == lattice.start || after == lattice.end || !before->word ||
        !after->word || !before->word->surfaceLength || !after->word->surfaceLength)
        return false;
    const std::string_view left = before->word->Surface(), right = after->word->Surface();
    if (IsLetterOrKana(CharAt(left, left.size() - 2)) && IsLetterOrKana(CharAt(right, 0)))
        return true;
    PhoneticWord next;
    SetCategories(*after, next);
    return next.category <= 8 || next.category == 11 || next.category == 14 || next.category == 16;
}

// The words to write: punctuation becomes the boundary before it.
void PrepareWords(const Lattice& lattice, const std::vector<Phrase>& phrases, int signMode,
                  UnitToWrite& unit) {
    size_t phrase = 0;
    // The marks of a piece that ends at a word without reading go with the
    // word before it (or, at the start, the next word read).
    std::optional<uint8_t> pending;
    bool previousKana = false;  // the last word kept has a kana surface
    auto carryPiece = [&](const LatticeNode* node) {
        if (!node->piece) return;
        const uint8_t flags = uint8_t(node->piece->flags);
        if (!unit.words.empty()) {
            unit.words.back().endsPiece = true;
            unit.words.back().pieceFlags |= flags;
        } else {
            pending = uint8_t(pending.value_or(0) | flags);
        }
    };
    for (const LatticeNode* node = lattice.start->next; node && node != lattice.end;
         node = node->next) {
        const int phraseIndex = int(phrase);
        if (phrase < phrases.size() && node == phrases[phrase].last) ++phrase;
        const WordRecord& w = *node->word;
        if (w.kind == kWordVoiceCommand) {
            PhoneticWord command;
            command.commandLetter = VoiceCommandLetter(w.posCode);
            command.commandValue = kelva::platform::LoadBe16(w.Items());
            if (node->piece)
                command.endsPiece = true, command.pieceFlags = uint8_t(node->piece->flags);
            unit.words.push_back(command);
            continue;
        }
        // Pause and punctuation symbols in sign mode 1 read nothing,
        // whatever their reading, unless the user gave them one.
        const int code = node->posCode;
        if (IsDash(*node)) {
            if (signMode == 2 && w.readingLength) {
                // Read, with a short pause on either side.
                if (!unit.words.empty()) LowerBoundary(unit.words.back(), kBoundaryShortPause);
            } else {
                // Not read: a comma between letters or kana, or before a
                // content word.
                if (!unit.words.empty() && DashSeparates(lattice, *node))
                    LowerBoundary(unit.words.back(), kBoundaryComma);
                carryPiece(node);
                continue;
            }
        }
        bool silentPause = false;
        const bool silentSymbol = signMode == 1 && w.kind != kWordUser &&
                                  (code == kCodeSymbolPause || code == kCodeComma ||
                                   code == kCodeSentenceEnd || code == kCodeSpace);
        // A decimal point (a numeral dot read テン) is a word, not the
        // end of a sentence.
        int boundary = code == kCodeNumeralDot && w.readingLength ? 0 : PunctuationBoundary(w.Surface());
        // A pause symbol or a space that is not read is a short pause.
        if (!boundary && (code == kCodeSymbolPause || code == kCodeSpace))
            boundary = kBoundaryShortPause;
        // A middle dot that joins no numerals separates the items of a list.
        if (!boundary && code == kCodeNumeralDot && w.readingLength == 0 &&
            !(IsNumeralWord(node->prev) && IsNumeralWord(node->next)))
            boundary = kBoundaryShortPause;
        // Brackets and quotes stand as commas.
        if (!boundary && code == kCodeClosing) boundary = kBoundaryComma;
        if (boundary && code == kCodeSymbolPause && signMode != 2) silentPause = true;
        if (boundary && (w.readingLength == 0 || silentSymbol || silentPause)) {
            if (!unit.words.empty())
                unit.words.back().boundary =
                    uint8_t(std::min<int>(unit.words.back().boundary, boundary));
            else
                unit.removedBoundary = boundary;
            carryPiece(node);
            continue;
        }
        if (w.readingLength == 0 || silentSymbol) {
            carryPiece(node);
            continue;
        }
        PhoneticWord word;
        if (node->piece) word.endsPiece = true, word.pieceFlags = uint8_t(node->piece->flags);
        if (pending) {
            word.endsPiece = true;
            word.pieceFlags |= *pending;
            pending.reset();
        }
        word.reading = ToChars(w.Reading());
        if (w.accentType == kAccentNotGiven) {
            word.accentFromReading = true;
        } else {
            word.accentType = w.accentType;
            word.accentPosition = w.accentType;
        }
        SetCategories(*node, word);
        word.phrase = phraseIndex;
        // A silent space between letters is a short pause.
        if (word.category == 16 && word.subcategory == 6 && w.readingLength == 0) {
            if (!unit.words.empty())
                unit.words.back().boundary =
                    uint8_t(std::min<int>(unit.words.back().boundary, kBoundaryShortPause));
            continue;
        }
        if (IsDash(*node)) boundary = kBoundaryShortPause;
        // A symbol that is read keeps its pause after it; a number that
        // another number follows ends an accent phrase.
        word.boundary = boundary                         ? uint8_t(boundary)
                        : (node->flags & kNodeNumberEnd) ? uint8_t(kBoundaryAccentPhrase)
                                                         : uint8_t(kBoundaryNone);
        // A lone small kana joins the kana word before it.
        const bool kana = IsKanaSurface(w.Surface());
        if (kana && previousKana && IsLoneSmallKana(word.reading) && !unit.words.empty()) {
            PhoneticWord& before = unit.words.back();
            if (before.boundary == kBoundaryNone && !before.reading.empty() &&
                !IsLoneSmallKana(before.reading.substr(before.reading.size() - 1))) {
                before.reading += word.reading;
                before.boundary = word.boundary;
                before.endsPiece = before.endsPiece || word.endsPiece;
                before.pieceFlags |= word.pieceFlags;
                continue;
            }
        }
        previousKana = kana;
        if (word.accentFromReading)
            AppendSplitWords(std::move(word), unit.words);
        else
            unit.words.push_back(std::move(word));
    }
    // A unit speaks at most 512 words; readings cut in many parts could
    // make more.
    if (unit.words.size() > kMaxUnitWords) unit.words.resize(kMaxUnitWords);
    if (!unit.words.empty() && unit.words.back().boundary > kBoundaryComma)
        unit.words.back().boundary = kBoundaryComma;
    if (!unit.words.empty()) unit.removedBoundary = 0;
    if (pending) unit.lastPieceFlags = pending;
}

// What the stages of one unit hand on to each other.
struct UnitState {
    ScanResult scan;
    Lattice lattice;
    UnitToWrite unit;
    std::vector<NumberSegment> segments;
    std::string_view text;  // the normalised unit
    std::vector<Phrase> phrases;
};

int SplitPhrases(AnalysisContext& c, UnitState& u, const UnitRequest&) {
    return SplitCompounds(u.lattice, *c.arena);
}

int Merge(AnalysisContext& c, UnitState& u, const UnitRequest&) {
    return MergeWords(u.lattice, *c.arena);
}

// A path word made of Latin letters only.
bool IsLetterWord(const LatticeNode& n) {
    if (!n.word || !n.word->surfaceLength || n.word->surfaceLength != n.length) return false;
    const std::string_view s = n.word->Surface();
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        if (!IsLatinLetter(CharAt(s, i))) return false;
    return true;
}

bool EndsWithLetter(const LatticeNode* n) {
    if (!n || !n->word || !n->word->surfaceLength) return false;
    const std::string_view s = n->word->Surface();
    return IsLatinLetter(CharAt(s, s.size() - 2));
}

// An abbreviation the dictionary spells out: each letter reads as its name,
// two morae or more (ＤＵ ディーユー, where ＭＹ is マイ).
bool IsSpelledWord(const LatticeNode& n) {
    return n.length >= 2 && MoraLength(n.word->Reading()) >= 2 * n.length;
}

// A word of Latin letters that no dictionary knows comes out of the path
// spelled out, wholly or in part (single letters after its first, or
// abbreviations the letters happen to hold, perhaps beside shorter words:
// "fork" as FOR + K, "sign" as SI + GN).
// Written in lower case, or with only its first letter a capital, it is read
// by the letter-to-kana rule as one word. A run in capitals, a run that is
// one dictionary word or is made of whole dictionary words only, and a word
// the rule cannot read keep their words.
int LatinWords(AnalysisContext& c, UnitState& u, const UnitRequest&) {
    const PositionTable& table = u.scan.positions;
    LatticeNode* const end = u.lattice.end;
    for (LatticeNode* n = u.lattice.start->next; n && n != end;) {
        if (!IsLetterWord(*n) || EndsWithLetter(n->prev)) {
            n = n->next;
            continue;
        }
        std::vector<LatticeNode*> run;
        bool spelled = false;
        LatticeNode* after = n;
        for (; after && after != end && IsLetterWord(*after) &&
               (run.empty() || after->start == run.back()->End() + 1);
             after = after->next) {
            // A letter before a word ("email" as E + MAIL) is no spelling.
            spelled |= (after->length == 1 && !run.empty()) || IsSpelledWord(*after);
            run.push_back(after);
        }
        n = after;
        if (run.size() < 2 || !spelled) continue;
        if (after && after != end && after->word && after->word->surfaceLength &&
            IsLatinLetter(FirstChar(*after)))
            continue;
        std::string word, surface;
        const int first = run.front()->start, last = run.back()->End();
        bool readable = true;
        for (int k = first; k <= last && readable; ++k) {
            const SjisChar letter = table.items[k].c;
            // Every letter is a full-width capital after the normaliser.
            readable = letter >= 0x8260 && letter <= 0x8279 &&
                       (k == first || (table.items[k].flags & kPosLowerCase));
            word += char('a' + (letter - 0x8260));
            AppendChar(surface, letter);
        }
        if (!readable) continue;
        const std::string reading = LatinWordReading(word);
        if (reading.empty()) continue;
        WordRecord* w = NewWordRecord(*c.arena, surface, reading, 0);
        if (!w) return kLngMemory;
        w->posCode = 1;
        w->kind = kWordLoanword;
        w->accentType = uint8_t(LoanwordAccent(reading));
        LatticeNode* joined = NewPathNode(*c.arena, w, *run.front(), first, last - first + 1);
        if (!joined) return kLngMemory;
        ReplaceRun(run.front(), run.back(), {joined});
    }
    return kLngOk;
}

int Symbols(AnalysisContext& c, UnitState& u, const UnitRequest&) {
    return InsertSymbols(u.lattice, u.scan.positions, *c.arena);
}

NumberSettings Numbers(const AnalysisContext& c) {
    NumberSettings s;
    s.numericMode = c.numericMode;
    s.signMode = c.SignMode();
    return s;
}

int ClassifySegments(AnalysisContext& c, UnitState& u, const UnitRequest&) {
    return ClassifyNumberSegments(u.lattice, Numbers(c), u.segments);
}

int Divide(AnalysisContext& c, UnitState& u, const UnitRequest& request) {
    if (!request.divided) return kLngOk;
    return DivideText(u.lattice, c.SignMode(), u.text, request.source, *request.divided);
}

int Signs(AnalysisContext& c, UnitState& u, const UnitRequest& request) {
    return ReadSigns(u.lattice, u.segments, *c.arena, request.divided);
}

int Segments(AnalysisContext& c, UnitState& u, const UnitRequest& request) {
    return ReadNumberSegments(u.lattice, u.segments, Numbers(c), u.scan.positions, *c.arena,
                              request.divided);
}

int Numerals(AnalysisContext& c, UnitState& u, const UnitRequest&) {
    return ReadNumbers(u.lattice, c.numericMode, c.SignMode(), *c.arena);
}

int Dump(AnalysisContext&, UnitState& u, const UnitRequest& request) {
    AppendMorphemeDump(u.lattice, *request.dump);
    return kLngOk;
}

int Group(AnalysisContext&, UnitState& u, const UnitRequest&) {
    if (int r = GroupPhrases(u.lattice, u.phrases)) return r;
    LinkPhrases(u.phrases);
    return kLngOk;
}

int SetAccentAttributes(AnalysisContext& c, UnitState& u, const UnitRequest& request) {
    u.unit.noPause = u.scan.noPause;
    u.unit.division = request.division;
    PrepareWords(u.lattice, u.phrases, c.SignMode(), u.unit);
    for (const Phrase& p : u.phrases) u.unit.phrases.push_back({p.head, p.kind});
    return ApplyAccentRules(u.unit, c.morae) ? kLngOk : kLngMemory;
}

int WriteUnit(AnalysisContext& c, UnitState& u, const UnitRequest& request) {
    if (u.unit.words.empty() && !u.unit.removedBoundary && !u.unit.lastPieceFlags) return kLngOk;
    return WritePhoneticString(u.unit, c.morae, *request.output);
}

}  // namespace

int AnalyzeSentence(AnalysisContext& c, std::string_view text, const UnitRequest& request) {
    if (c.unitHookForTest)
        if (int r = c.unitHookForTest()) return r;
    UnitState u;
    u.text = text;
    ScanSettings settings;
    settings.textCommands = c.textCommand != 0;
    settings.signMode = c.SignMode();
    settings.separateFlags = c.separateFlags;
    settings.numericMode = c.numericMode;
    settings.lowerCase = request.lowerCase;
    if (int r = ScanSentence(text, settings, c.scanMachine, *c.arena, u.scan)) return r;

    LookupSources sources;
    sources.system = &c.systemDictionary;
    sources.extras = c.extraDictionaries;
    sources.phrases = &c.phrases;
    sources.lexicon = request.lexicon ? &c.lexicon : nullptr;
    sources.userDictionaries = c.userDictionaries;
    sources.signMode = c.SignMode();
    if (int r = LookUpDictionaries(sources, u.scan.positions, *c.arena, u.lattice)) return r;
    if (!u.lattice.anyWord) return kLngOk;
    if (int r = SelectBestPath(u.scan.positions, *c.arena, u.lattice)) return r;

    using Stage = int (*)(AnalysisContext&, UnitState&, const UnitRequest&);
    struct Step {
        Stage stage;
        bool run;
    };
    const Step steps[] = {
        {SplitPhrases, true},
        {Merge, true},
        {LatinWords, true},
        {Symbols, true},
        {ClassifySegments, true},
        {Divide, request.division != 0},
        {Signs, c.SignMode() == 1},
        {Segments, true},
        {Numerals, true},
        {Dump, request.dump != nullptr},
        {Group, true},
        {SetAccentAttributes, true},
        {WriteUnit, true},
    };
    for (const Step& step : steps)
        if (step.run)
            if (int r = step.stage(c, u, request)) return r;
    return kLngOk;
}

}  // namespace kelva::lgproc
