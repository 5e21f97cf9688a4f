/*
 * Holds a copy of one text with one class byte per text byte, and cuts it front to back into units
 * at the unit-start bits or at the size limits. Load comes first, then Prepare, then NextUnit,
 * TakeUnit and Advance in turn until the text is empty. NextUnit only measures; Advance is what
 * moves on.
 */
#include "text_preprocessor.h"

#include <algorithm>
#include <new>

#include "byte_classes.h"
#include "unit_rules.h"

namespace kelva::lgproc {

bool TextPreprocessor::Load(std::string_view text) {
    try {
        text_.assign(text.substr(0, text.find('\0')));
        classes_.assign(text_.size(), 0);
        start_ = 0;
    } catch (const std::bad_alloc&) {
        Drop();
        return false;
    }
    return true;
}

void TextPreprocessor::Prepare(bool textStart, bool textCommands, unsigned separateFlags) {
    // Classifying replaces the whole class array, so it must precede the marking. Commands come
    // last because isolating them clears marks the unit rules set inside them.
    classes_ = ClassifyBytes(text_, textStart);
    ApplyUnitRules(text_, classes_, separateFlags);
    if (textCommands) IsolateCommands(text_, classes_);
}

TextPreprocessor::Unit TextPreprocessor::NextUnit() const {
    // Line breaks and the spaces that open a line are removed when the
    // unit is normalised, so they do not count towards the limits; every
    // other character does, so that the unit's positions stay bounded.
    const size_t size = classes_.size();
    size_t chars = 0, bytes = 0;
    bool lineOpening = false;
    size_t pos = start_;
    while (pos < size) {
        const uint8_t cls = ClassOf(classes_[pos]);
        // The bit at start_ began this unit; only a later one ends it.
        if (pos > start_ && (classes_[pos] & kUnitStartBit)) break;
        size_t len = pos + 1 < size && classes_[pos + 1] == kClassTrail ? 2 : 1;
        // This limit counts removed bytes too, so a long run of line breaks still ends. 254
        // double-byte characters use 508 bytes, which leaves 508 for breaks and indents.
        if (pos + len - start_ > kMaxUnitBytes) break;
        if (cls == kClassLineBreak) {
            lineOpening = true;
        } else if (!(lineOpening && cls == kClassSpace && (len == 2 || text_[pos] == ' '))) {
            lineOpening = false;
            if (chars + 1 > size_t(kMaxUnitChars) || bytes + len > kMaxCountedBytes) break;
            ++chars;
            bytes += len;
        }
        pos += len;
    }
    Unit unit;
    unit.length = pos - start_;
    unit.complete = pos < size;
    unit.nextTextStart = pos < size && (classes_[pos] & kLineStartBit);
    return unit;
}

bool TextPreprocessor::TakeUnit(size_t length) {
    try {
        unit_ = NormaliseUnit(Text().substr(0, length));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void TextPreprocessor::Advance(size_t length) {
    // The clamp keeps start_ within the text, as substr in Text() throws beyond its end.
    start_ = std::min(start_ + length, text_.size());
    unit_ = {};
}

void TextPreprocessor::Drop() {
    start_ = 0;
    text_.clear();
    text_.shrink_to_fit();
    classes_.clear();
    classes_.shrink_to_fit();
    unit_ = {};
}

}  // namespace kelva::lgproc
