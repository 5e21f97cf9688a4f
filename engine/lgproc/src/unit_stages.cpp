#include "unit_stages.h"

#include <vector>

#include "analysis_context.h"
#include "best_path.h"
#include "char_classes.h"
#include "in_text_command.h"
#include "lng_codes.h"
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
void PrepareWords(const Lattice& lattice, UnitToWrite& unit) {
    for (const LatticeNode* node = lattice.start->next; node && node != lattice.end;
         node = node->next) {
        const WordRecord& w = *node->word;
        if (w.kind == kWordVoiceCommand) {
            PhoneticWord command;
            command.commandLetter = VoiceCommandLetter(w.posCode);
            command.commandValue = kelva::platform::LoadBe16(w.Items());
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
    Lattice lattice;
    UnitToWrite unit;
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

// Interim grouping: every path word stands alone; a unit without words
// has no phrase.
int GroupPhrases(AnalysisContext&, UnitState& u, const UnitRequest&) {
    return u.lattice.start->next == u.lattice.end ? kLngUnit : kLngOk;
}

int SetAccentAttributes(AnalysisContext&, UnitState& u, const UnitRequest& request) {
    u.unit.noPause = u.scan.noPause;
    u.unit.division = request.division;
    PrepareWords(u.lattice, u.unit);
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
