/*
 * Walks the reading, taking the longest mora at each step and appending its replacement number to
 * the unit's shared buffer; a character that begins no entry is skipped.
 */
#include "mora_reader.h"

#include "mora_inventory.h"

namespace kelva::lgproc {

bool MoraBuffer::ReadWord(PhoneticWord& word, int& previousMora, Span& span) {
    span.first = numbers_.size();
    span.count = 0;
    std::u16string_view reading = word.reading;
    size_t pos = 0;
    while (pos < reading.size()) {
        SjisChar c = reading[pos];
        if (c == ch::kApostrophe) {
            // The first apostrophe sets a still open accent to the count of morae stored so far:
            // "ア'メ" gives 1.
            if (word.accentFromReading && word.accentType < 0) {
                word.accentType = int(span.count);
                word.accentPosition = int(span.count);
            }
            ++pos;
            continue;
        }
        auto match = c == 0xFFFF ? std::nullopt : MatchMora(reading.substr(pos));
        if (!match) {
            ++pos;
            continue;
        }
        pos += size_t(match->length);
        int number = MoraReplacement(match->number);
        bool longVowel = number == kMoraLongVowel || number == kMoraLongHyphen;
        // A long mark is dropped at the start of a phrase and after "ッ", where it has no vowel to
        // lengthen.
        if (longVowel && (previousMora < 0 || previousMora == kMoraObstruent)) continue;
        if (number == kMoraObstruent && previousMora < 0) continue;
        if (numbers_.size() >= kCapacity) return false;
        numbers_.push_back(int16_t(number));
        ++span.count;
        previousMora = number;
    }
    if (word.accentType < 0) word.accentType = 0;
    if (word.accentPosition < 0) word.accentPosition = 0;
    return true;
}

}  // namespace kelva::lgproc
