#include "unit_stages.h"

#include <optional>
#include <vector>

#include "analysis_context.h"
#include "best_path.h"
#include "char_classes.h"
#include "in_text_command.h"
#include "lng_codes.h"
#include "number_segments.h"
#include "numeral_readings.h"
#include "path_reshape.h"
#include "phonetic_writer.h"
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
        default:
            return 0;
    }
}

// Interim accents and pauses: each word an accent phrase of its own with
// the dictionary's accent; punctuation becomes the boundary before it.
void PrepareWords(const Lattice& lattice, int signMode, UnitToWrite& unit) {
    // The marks of a piece that ends at a word without reading go with the
    // word before it (or, at the start, the next word read).
    std::optional<uint8_t> pending;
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
        const bool silentSymbol = signMode == 1 && w.kind != kWordUser &&
                                  (code == kCodeSymbolPause || code == kCodeComma ||
                                   code == kCodeSentenceEnd || code == kCodeSpace);
        if (int boundary = PunctuationBoundary(w.Surface());
            boundary && (w.readingLength == 0 || silentSymbol)) {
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
        word.boundary = kBoundaryAccentPhrase;
        unit.words.push_back(word);
    }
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
};

// Stages still to come pass the unit through unchanged.
int PassThrough(AnalysisContext&, UnitState&, const UnitRequest&) {
    return kLngOk;
}

int SplitPhrases(AnalysisContext& c, UnitState& u, const UnitRequest&) {
    return SplitCompounds(u.lattice, *c.arena);
}

int Merge(AnalysisContext& c, UnitState& u, const UnitRequest&) {
    return MergeWords(u.lattice, *c.arena);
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

// Interim grouping: every path word stands alone; a unit without words
// has no phrase.
int GroupPhrases(AnalysisContext&, UnitState& u, const UnitRequest&) {
    return u.lattice.start->next == u.lattice.end ? kLngUnit : kLngOk;
}

int SetAccentAttributes(AnalysisContext& c, UnitState& u, const UnitRequest& request) {
    u.unit.noPause = u.scan.noPause;
    u.unit.division = request.division;
    PrepareWords(u.lattice, c.SignMode(), u.unit);
    return kLngOk;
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
        {Symbols, true},
        {ClassifySegments, true},
        {Divide, request.division != 0},
        {Signs, c.SignMode() == 1},
        {Segments, true},
        {PassThrough, true},  // accent attributes copied
        {Numerals, true},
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
