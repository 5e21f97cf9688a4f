#include "text_preprocessor.h"

#include <new>

#include "byte_classes.h"
#include "unit_rules.h"

namespace lgproc {

bool TextPreprocessor::Load(std::string_view text) {
    try {
        text_.assign(text.substr(0, text.find('\0')));
        classes_.assign(text_.size(), 0);
    } catch (const std::bad_alloc&) {
        Drop();
        return false;
    }
    return true;
}

void TextPreprocessor::Prepare(bool textStart, bool textCommands, unsigned separateFlags) {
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
    size_t pos = 0;
    while (pos < size) {
        const uint8_t cls = ClassOf(classes_[pos]);
        if (pos > 0 && (classes_[pos] & kUnitStartBit)) break;
        size_t len = pos + 1 < size && classes_[pos + 1] == kClassTrail ? 2 : 1;
        if (pos + len > kMaxUnitBytes) break;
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
    unit.length = pos;
    unit.complete = pos < size;
    unit.nextTextStart = pos < size && (classes_[pos] & kLineStartBit);
    return unit;
}

bool TextPreprocessor::TakeUnit(size_t length) {
    try {
        unit_ = NormaliseUnit(std::string_view(text_).substr(0, length));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void TextPreprocessor::Advance(size_t length) {
    text_.erase(0, length);
    classes_.erase(classes_.begin(),
                   classes_.begin() + std::ptrdiff_t(std::min(length, classes_.size())));
    unit_ = {};
}

void TextPreprocessor::Drop() {
    text_.clear();
    text_.shrink_to_fit();
    classes_.clear();
    classes_.shrink_to_fit();
    unit_ = {};
}

}  // namespace lgproc
