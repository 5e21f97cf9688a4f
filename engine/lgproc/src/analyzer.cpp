/*
 * Splits a text into units, analyses them one after another and hands the collected output to the
 * caller. AnalyzeText checks the context and marks it busy under the lock, lets RunUnits work with
 * the lock released, then takes the lock again to end the dictionary use. FindAnalyzeUnit measures
 * the first unit and holds the lock throughout. Both work in the context's own preprocessor, so
 * the busy flag is what keeps a second call out while units run.
 */
#include "analyzer.h"

#include <optional>

#include "analysis_context.h"
#include "lng_codes.h"
#include "text_division.h"
#include "unit_stages.h"
#include "user_slots.h"

namespace kelva::lgproc {

namespace {

constexpr size_t kOutputInitial = 4096, kOutputStep = 4096;
constexpr size_t kDumpInitial = 65536, kDumpStep = 65536;

// The loop over the units; returns the code that stopped it.
int RunUnits(AnalysisContext& c, LNG_ANALYZEPARAM& param, UnitRequest& request) {
    TextPreprocessor& p = c.preprocessor;
    if (!p.Load(param.text)) return kLngMemory;
    p.Prepare(c.textStart != 0, c.textCommand != 0, c.separateFlags);
    // In these modes a call ends after the first unit with normalised text; units that normalise
    // to nothing are passed over.
    const bool oneUnit = param.unitMode == LNG_UNIT_FIRST || param.unitMode == LNG_UNIT_CONTINUE;
    while (!p.Empty()) {
        const TextPreprocessor::Unit unit = p.NextUnit();
        if (!p.TakeUnit(unit.length)) return kLngMemory;
        const std::string normalised = p.Current().text;
        const std::vector<int> sourceToText = p.Current().sourceToText;
        const std::vector<bool> lowerCase = p.Current().lowerCase;
        // The request points at locals of this pass, so the pointers hold for this AnalyzeSentence
        // call and are set anew for the next unit.
        request.lowerCase = &lowerCase;
        request.source.text = p.Text().substr(0, unit.length);
        request.source.sourceToText = &sourceToText;
        if (!normalised.empty())
            if (int r = AnalyzeSentence(c, normalised, request)) return r;
        // Reached after success only: when a unit fails, param.text still points at its start.
        // textStart stays in the context, where a later call picks it up.
        c.textStart = unit.nextTextStart;
        param.text += unit.length;
        p.Advance(unit.length);
        if (oneUnit && !normalised.empty()) break;
    }
    if (p.Empty() && param.unitMode == LNG_UNIT_WHOLE_END) c.textStart = 1;
    return kLngOk;
}

}  // namespace

int AnalyzeText(AnalysisContext* c, LNG_ANALYZEPARAM* param, unsigned division, bool lexicon,
                LNG_DIVIDEDTEXT** divided, char** dump) {
    if (!c || c->initFlag != 1) return kLngHandle;
    {
        // The block ends the lock before the long work starts. All other refusals come before
        // BeginUserDictionaryUse, so none of them has a dictionary use to undo.
        ContextLock lock(*c);
        if (!lock) return kLngHandle;
        if (c->systemDictionaryFlag != 1) return kLngDictionary;
        if (c->busy) return kLngBusy;
        if (c->userDictionaryEditFlag) return kLngEditing;
        if (int refusal = BeginUserDictionaryUse(*c)) return refusal;
        c->busy = 1;
    }

    int result = kLngOk;
    // A refusal above leaves the outputs untouched. From here on they are defined, and a null or
    // empty text returns kLngOk with a null result.
    param->result = nullptr;
    param->resultLength = 0;
    param->reserved = 0;
    if (divided) *divided = nullptr;
    if (dump) *dump = nullptr;
    if (param->text && *param->text) {
        try {
            StringBuffer output(kOutputInitial, kOutputStep);
            std::optional<StringBuffer> dumpBuffer;
            DividedTextList pieces;
            if (dump) dumpBuffer.emplace(kDumpInitial, kDumpStep);
            // Both buffers start empty but valid, so a result can always be handed out.
            if (!output.Append("") || (dumpBuffer && !dumpBuffer->Append(""))) {
                result = kLngMemory;
            } else {
                if (param->unitMode == LNG_UNIT_FIRST) c->textStart = 1;
                UnitRequest request;
                request.division = division;
                request.lexicon = lexicon;
                request.output = &output;
                request.dump = dumpBuffer ? &*dumpBuffer : nullptr;
                if (division) request.divided = &pieces;
                result = RunUnits(*c, *param, request);
            }
            // The pieces go out even after an error, and a failure here does not replace an
            // earlier error code.
            if (division && !pieces.Release(divided) && result == kLngOk) result = kLngMemory;
            // What was written so far goes out, also after an error.
            param->result = output.TakeCopy();
            param->resultLength = param->result ? int(output.Text().size()) : 0;
            if (!param->result && result == kLngOk) result = kLngMemory;
            if (dump && dumpBuffer) {
                *dump = dumpBuffer->TakeCopy();
                if (!*dump && result == kLngOk) result = kLngMemory;
            }
        } catch (const std::bad_alloc&) {
            result = kLngMemory;
        }
        // Placed after the catch so that it also runs when memory ran out.
        c->preprocessor.Drop();
    }

    // The context is released whether or not the lock can be had: a
    // context must never stay busy.
    ContextLock lock(*c);
    if (lock) EndUserDictionaryUse(*c);
    c->busy = 0;
    if (!lock && result == kLngOk) result = kLngHandle;
    return result;
}

int FindAnalyzeUnit(AnalysisContext* c, LNG_ANALYZEPARAM* param, short* length) {
    if (!c || c->initFlag != 1) return kLngHandle;
    if (!param || !length) return kLngArgument;
    ContextLock lock(*c);
    if (!lock) return kLngHandle;
    if (c->busy) return kLngBusy;
    *length = 0;
    int result = kLngOk;
    if (param->text && *param->text) {
        TextPreprocessor& p = c->preprocessor;
        if (!p.Load(param->text)) {
            result = kLngMemory;
        } else {
            p.Prepare(c->textStart != 0, c->textCommand != 0, c->separateFlags);
            const TextPreprocessor::Unit unit = p.NextUnit();
            // The length stays 0 for an incomplete unit. Neither param->text nor textStart is
            // changed, so a following analysis starts from the same place.
            if (unit.complete) *length = short(unit.length);
        }
        p.Drop();
    }
    return result;
}

}  // namespace kelva::lgproc
