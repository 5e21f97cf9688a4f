#include "unit_stages.h"

#include <vector>

#include "analysis_context.h"
#include "char_classes.h"
#include "in_text_command.h"
#include "lng_codes.h"
#include "phonetic_writer.h"
#include "sentence_scanner.h"

namespace kelva::lgproc {

namespace {

// The words of the unit's chosen path.
using Path = std::vector<const LatticeNode*>;

LatticeNode* AddNode(UnitArena& arena, Position* items, int start, const WordRecord* word,
                     int length, uint32_t flags) {
    auto* node = arena.New<LatticeNode>();
    if (!node) return nullptr;
    node->word = word;
    node->start = uint16_t(start);
    node->length = uint16_t(length);
    node->flags = flags;
    Position& first = items[start];
    node->nextStarting = first.firstStarting;
    first.firstStarting = node;
    ++first.nodeCount;
    Position& last = items[start + length - 1];
    node->nextEnding = last.firstEnding;
    last.firstEnding = node;
    return node;
}

// Nodes for every dictionary word and phrase that starts at a position.
int LookUpDictionaries(AnalysisContext& c, ScanResult& scan, bool& anyNode) {
    PositionTable& table = scan.positions;
    std::u16string chars;
    for (int i = 1; i <= table.count; ++i) chars.push_back(table.items[i].c);
    std::vector<DictionaryFile::Match> matches;
    for (int i = 1; i <= table.count; ++i) {
        if (table.items[i].firstStarting) {
            anyNode = true;
            continue;  // a command holds the position alone
        }
        std::u16string_view rest = std::u16string_view(chars).substr(size_t(i - 1));
        matches.clear();
        if (int r = c.systemDictionary.Lookup(rest, c.SignMode(), *c.arena, matches)) return r;
        for (auto& extra : c.extraDictionaries)
            if (extra.IsMapped())
                if (int r = extra.Lookup(rest, c.SignMode(), *c.arena, matches)) return r;
        for (const auto& m : matches)
            if (!AddNode(*c.arena, table.items, i, m.word, m.length, 0)) return kLngMemory;
        for (const PhraseTable::Group* g : c.phrases.Lookup(rest))
            if (!AddNode(*c.arena, table.items, i, g->phrase, int(g->surface.size()), kNodePhrase))
                return kLngMemory;
        anyNode = anyNode || table.items[i].firstStarting;
    }
    return kLngOk;
}

// Interim path: the longest word at each position, left to right;
// positions without a word are passed over.
Path SelectLongestPath(const PositionTable& table) {
    Path path;
    for (int i = 1; i <= table.count;) {
        const LatticeNode* best = nullptr;
        for (const LatticeNode* n = table.items[i].firstStarting; n; n = n->nextStarting)
            if (!best || n->length > best->length ||
                (n->length == best->length && best->word->kind == kWordPlain &&
                 n->word->kind != kWordPlain))
                best = n;
        if (!best) {
            ++i;
            continue;
        }
        path.push_back(best);
        i += best->length;
    }
    return path;
}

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
        default:
            return 0;
    }
}

// Interim accents and pauses: each word an accent phrase of its own with
// the dictionary's accent; punctuation becomes the boundary before it.
void PrepareWords(const Path& path, UnitToWrite& unit) {
    for (const LatticeNode* node : path) {
        const WordRecord& w = *node->word;
        if (w.kind == kWordVoiceCommand) {
            PhoneticWord command;
            command.commandLetter = VoiceCommandLetter(w.posCode);
            command.commandValue = w.Items()[0] << 8 | w.Items()[1];
            unit.words.push_back(command);
            continue;
        }
        if (int boundary = PunctuationBoundary(w.Surface()); boundary && w.readingLength == 0) {
            if (!unit.words.empty())
                unit.words.back().boundary =
                    uint8_t(std::min<int>(unit.words.back().boundary, boundary));
            else
                unit.removedBoundary = boundary;
            continue;
        }
        if (w.readingLength == 0) continue;
        PhoneticWord word;
        word.reading = ToChars(w.Reading());
        if (w.accentType == kAccentNotGiven) {
            word.accentFromReading = true;
        } else {
            word.accentType = w.accentType;
            word.accentPosition = w.accentType;
        }
        word.boundary = kBoundaryAccentPhrase;
        unit.words.push_back(word);
    }
    if (!unit.words.empty() && unit.words.back().boundary > kBoundaryComma)
        unit.words.back().boundary = kBoundaryComma;
    if (!unit.words.empty()) unit.removedBoundary = 0;
}

// What the stages of one unit hand on to each other.
struct UnitState {
    ScanResult scan;
    Path path;
    UnitToWrite unit;
};

// Stages still to come pass the unit through unchanged.
int PassThrough(AnalysisContext&, UnitState&, const UnitRequest&) {
    return kLngOk;
}

// Interim grouping: every path word stands alone; a unit without words
// has no phrase.
int GroupPhrases(AnalysisContext&, UnitState& u, const UnitRequest&) {
    return u.path.empty() ? kLngUnit : kLngOk;
}

int SetAccentAttributes(AnalysisContext&, UnitState& u, const UnitRequest& request) {
    u.unit.noPause = u.scan.noPause;
    u.unit.division = request.division;
    PrepareWords(u.path, u.unit);
    return kLngOk;
}

int WriteUnit(AnalysisContext& c, UnitState& u, const UnitRequest& request) {
    if (u.unit.words.empty() && !u.unit.removedBoundary) return kLngOk;
    return WritePhoneticString(u.unit, c.morae, *request.output);
}

}  // namespace

int AnalyzeSentence(AnalysisContext& c, std::string_view text, const UnitRequest& request) {
    if (c.unitHookForTest)
        if (int r = c.unitHookForTest()) return r;
    UnitState u;
    ScanSettings settings;
    settings.textCommands = c.textCommand != 0;
    settings.signMode = c.SignMode();
    settings.separateFlags = c.separateFlags;
    settings.numericMode = c.numericMode;
    if (int r = ScanSentence(text, settings, c.scanMachine, *c.arena, u.scan)) return r;

    bool anyNode = false;
    if (int r = LookUpDictionaries(c, u.scan, anyNode)) return r;
    if (!anyNode) return kLngOk;
    u.path = SelectLongestPath(u.scan.positions);

    using Stage = int (*)(AnalysisContext&, UnitState&, const UnitRequest&);
    struct Step {
        Stage stage;
        bool run;
    };
    const Step steps[] = {
        {PassThrough, true},                     // compound splitting
        {PassThrough, true},                     // word merging
        {PassThrough, true},                     // symbol insertion
        {PassThrough, true},                     // number segment classes
        {PassThrough, request.division != 0},    // text division
        {PassThrough, c.SignMode() == 1},        // sign readings
        {PassThrough, true},                     // number segment readings
        {PassThrough, true},                     // accent attributes copied
        {PassThrough, true},                     // numeral readings
        {PassThrough, request.dump != nullptr},  // morpheme dump
        {GroupPhrases, true},
        {SetAccentAttributes, true},
        {WriteUnit, true},
    };
    for (const Step& step : steps)
        if (step.run)
            if (int r = step.stage(c, u, request)) return r;
    return kLngOk;
}

}  // namespace kelva::lgproc
