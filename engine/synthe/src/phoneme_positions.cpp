/*
 * Lines the planned phoneme durations up with the characters of a chunk's notation, then turns
 * them into byte positions of the marks in the PCM. The durations become a timeline of named
 * phonemes, which the characters use up from left to right; a mismatch gives up the whole line-up.
 * The results join the caller's record only after all allocations have succeeded, so a failed
 * chunk leaves the record unchanged.
 */
#include "phoneme_positions.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "mark_list.h"
#include "phonetic/mora_table.h"
#include "phonetic/notation_spelling.h"
#include "phonetic/phonetic_reader.h"

namespace kelva::synthe {

namespace {

using namespace phonetic_code;

constexpr uint16_t kLongMark = 0xA1BC;  // "ー"
constexpr uint16_t kMinus = 0xA1DD;     // "－"
constexpr uint16_t kGeminate = 0xA5C3;  // "ッ"
constexpr uint16_t kLetterQ = 0xA3D1;   // "Ｑ"

bool IsSilenceRun(uint16_t c) {
    switch (c) {
        case 0xA1BF:  // "／"
        case 0xA1C3:  // "｜"
        case kWidePeriod:
        case kQuestion:
        case 0xA1AA:  // "！"
        case 0xA1B2:  // "＿"
            return true;
        default:
            return false;
    }
}

// Takes the phonemes of a mora from the timeline at p: their summed
// duration, or -1 on a mismatch.
long long TakeMora(Item mora, std::span<const TimelinePhoneme> timeline, size_t& p) {
    MoraPhonemes ph = PhonemesOf(mora);
    long long sum = 0;
    for (size_t k = 0; k < ph.count; ++k) {
        // p is not put back on a mismatch, so the caller has to abandon the line-up.
        if (p >= timeline.size() || !PhonemeMatches(ph.names[k], timeline[p].name)) return -1;
        sum += timeline[p++].ms;
    }
    return sum;
}

// Asks for at least one element, because malloc(0) may return null and that would pass for a
// failure. The C heap is needed since FreeMarkInfo releases these blocks with free.
template <typename T>
T* CAlloc(size_t count) {
    return static_cast<T*>(std::malloc(std::max<size_t>(count, 1) * sizeof(T)));
}

// old[0..oldCount) followed by more, in a new C-heap array; null on failure.
int* Joined(const int* old, int oldCount, std::span<const int> more) {
    int* out = CAlloc<int>(static_cast<size_t>(oldCount) + more.size());
    if (!out) return nullptr;
    if (oldCount > 0) std::memcpy(out, old, sizeof(int) * static_cast<size_t>(oldCount));
    if (!more.empty()) std::memcpy(out + oldCount, more.data(), sizeof(int) * more.size());
    return out;
}

// Takes one piece for each division mark of a chunk that failed, so that the next chunk's marks
// still meet their own pieces.
void DropPieces(std::span<const uint16_t> codes, MarkList* marks) {
    if (!marks) return;
    for (size_t i = 0; i < codes.size(); ++i)
        if (MarkAt(codes, i) == kLetterW) marks->Pop();
}

// Gives the converted text back through the notation's own free function, also when an exception
// leaves the scope.
struct NotationText {
    const NotationFunctions& f;
    char* text = nullptr;
    ~NotationText() {
        if (text) f.free(text);
    }
};

}  // namespace

std::vector<TimelinePhoneme> PhonemeTimeline(const DurationRecords& durations) {
    std::vector<TimelinePhoneme> timeline;
    for (const DurationRecord& r : durations) {
        // The value of an accent-phrase end is an accent position, not a time, and would distort
        // the sums.
        if (IsAccentEnd(Item{r.code, 0})) continue;
        std::string_view name = PhonemeName(r.code);
        if (!name.empty()) timeline.push_back({name, r.value});
    }
    return timeline;
}

// The result has one entry per character code. A mora's whole time goes to its first character and
// the rest stay 0: a two-character mora of 35 + 88 ms gives 123, 0.
std::optional<std::vector<int>> CharacterDurations(std::string_view notation,
                                                   std::span<const TimelinePhoneme> timeline) {
    std::vector<uint16_t> codes = ReadCodes(notation);
    std::vector<int> out(codes.size(), 0);
    size_t i = 0, p = 0;
    // Long marks and geminates at the very start take no phonemes and keep 0.
    while (i < codes.size() && (codes[i] == kLongMark || codes[i] == kMinus ||
                                codes[i] == kGeminate || codes[i] == kLetterQ))
        ++i;
    while (i < codes.size() && p < timeline.size()) {
        uint16_t c = codes[i];
        if (MarkAt(codes, i)) {
            // A mark is two codes long and takes no time.
            i += 2;
        } else if (IsSilenceRun(c)) {
            // Neighbouring pause characters share one silence: the first gets the sum of all the
            // "Q" phonemes here, the others 0.
            long long sum = 0;
            while (p < timeline.size() && timeline[p].name == "Q") sum += timeline[p++].ms;
            out[i] = static_cast<int>(sum);
            while (i < codes.size() && IsSilenceRun(codes[i])) ++i;
        } else if (i + 1 < codes.size() && IsDoubledConsonant(c, codes[i + 1])) {
            // The first of two doubled consonant letters stands for the geminate; the second is
            // left to begin the next mora.
            long long ms = TakeMora({consonant::kNone, vowel::kQ}, timeline, p);
            if (ms < 0) return std::nullopt;
            out[i++] = static_cast<int>(ms);
        } else {
            std::vector<uint16_t> rest(codes.begin() + static_cast<std::ptrdiff_t>(i), codes.end());
            // Only the first code is changed, in a copy, so a small kana standing alone can match
            // while those later in a spelling stay small.
            rest[0] = FullSizeKana(rest[0]);
            const MoraEntry* e = MoraTable::Get().Match(rest);
            if (!e) {
                // A character that begins no mora keeps 0 and uses up no phoneme.
                ++i;
                continue;
            }
            long long ms = TakeMora(e->item, timeline, p);
            if (ms < 0) return std::nullopt;
            out[i] = static_cast<int>(ms);
            i += e->length;
        }
    }
    // Silence may remain after the last character; any other phoneme left over means that text and
    // timeline disagree.
    for (; p < timeline.size(); ++p)
        if (timeline[p].name != "Q") return std::nullopt;
    return out;
}

bool ReportPhonemePositions(std::string_view chunkText, const DurationRecords& durations,
                            const NotationFunctions& notation, const ChunkPcm& pcm, MarkList* marks,
                            SYT_MARKINFO& info) {
    std::vector<uint16_t> chunkCodes;
    try {
        chunkCodes = ReadCodes(chunkText);
        if (!notation.toNotation || !notation.free) throw std::runtime_error("no notation");
        // The conversion takes a terminated string, which a string_view does not promise.
        std::string copy(chunkText);
        NotationText jeita{notation};
        if (notation.toNotation(copy.c_str(), &jeita.text) != 0 || !jeita.text)
            throw std::runtime_error("conversion");
        std::string_view text(jeita.text);
        std::vector<TimelinePhoneme> timeline = PhonemeTimeline(durations);
        std::optional<std::vector<int>> chars = CharacterDurations(text, timeline);
        if (!chars) throw std::runtime_error("line-up");

        // Mark positions, from the share of the chunk's planned time
        // spoken before each mark, applied to the samples really made.
        long long total = 0;
        for (const TimelinePhoneme& t : timeline) total += t.ms;
        std::vector<uint16_t> codes = ReadCodes(text);
        // bytesPerSample must not be 0 here.
        const uint64_t samples = pcm.bytes / static_cast<uint64_t>(pcm.bytesPerSample);
        std::vector<int> division, sentence;
        long long elapsed = 0;
        for (size_t i = 0; i < codes.size(); ++i) {
            if (MarkAt(codes, i)) {
                double share =
                    total > 0 ? static_cast<double>(elapsed) / static_cast<double>(total) : 1.0;
                // The last sample before the mark: half of 16000 samples gives 8000 - 1 = 7999,
                // which at 2 bytes and offset 1000 is byte 16998. Without planned time the share
                // is 1, the chunk's last sample.
                long long at = std::llround(std::floor(share * static_cast<double>(samples))) - 1;
                // A mark before any sound would come out as -1.
                if (at < 0) at = 0;
                uint64_t position = pcm.offset + static_cast<uint64_t>(at) * pcm.bytesPerSample;
                // The record holds positions as int, so a larger one fails the chunk instead of
                // wrapping.
                if (position > INT32_MAX) throw std::runtime_error("position");
                (codes[i + 1] == kLetterW ? division : sentence)
                    .push_back(static_cast<int>(position));
            }
            // Added after the mark test, so a mark sees only the time before it. The indices agree
            // because both arrays come from the codes of the same text.
            elapsed += (*chars)[i];
        }

        // Everything is built before the record changes.
        size_t oldText = info.notationText ? std::strlen(info.notationText) : 0;
        std::unique_ptr<char, decltype(&std::free)> joinedText(
            CAlloc<char>(oldText + text.size() + 1), &std::free);
        std::unique_ptr<int, decltype(&std::free)> d(
            Joined(info.divisionMarkPositions, info.divisionMarkCount, division), &std::free);
        std::unique_ptr<int, decltype(&std::free)> s(
            Joined(info.sentenceMarkPositions, info.sentenceMarkCount, sentence), &std::free);
        std::unique_ptr<int, decltype(&std::free)> c(
            Joined(info.charDurations, info.charCount, *chars), &std::free);
        // The last throw in this block: no piece has been taken yet, so the handler below cannot
        // drop pieces twice.
        if (!joinedText || !d || !s || !c) throw std::bad_alloc();
        if (oldText) std::memcpy(joinedText.get(), info.notationText, oldText);
        std::memcpy(joinedText.get() + oldText, text.data(), text.size());
        joinedText.get()[oldText + text.size()] = '\0';

        SYT_MARKPIECE* first = nullptr;
        // Points at the link to fill next, so the first node needs no special case.
        SYT_MARKPIECE** tail = &first;
        bool failed = false;
        for (size_t k = 0; k < division.size(); ++k) {
            std::optional<MarkPiece> piece = marks ? marks->Pop() : std::nullopt;
            // After a failed allocation the loop goes on taking pieces, to leave the queue where
            // the next chunk expects it.
            if (!piece || failed) continue;
            auto* node = CAlloc<SYT_MARKPIECE>(1);
            char* t = CAlloc<char>(piece->text.size() + 1);
            if (!node || !t) {
                std::free(node);
                std::free(t);
                failed = true;
                continue;
            }
            std::memcpy(t, piece->text.c_str(), piece->text.size() + 1);
            *node = {t, piece->flags, nullptr};
            *tail = node;
            tail = &node->next;
        }
        if (failed) {
            // A record holding nothing but the new nodes lets FreeMarkInfo release them; the
            // joined arrays go with their owners.
            SYT_MARKINFO scrap{};
            scrap.pieces = first;
            FreeMarkInfo(scrap);
            return false;
        }

        // Nothing from here on can fail. The old arrays were copied into the joined ones and can
        // go.
        std::free(info.notationText);
        std::free(info.divisionMarkPositions);
        std::free(info.sentenceMarkPositions);
        std::free(info.charDurations);
        info.notationText = joinedText.release();
        info.divisionMarkPositions = d.release();
        info.sentenceMarkPositions = s.release();
        info.charDurations = c.release();
        info.divisionMarkCount += static_cast<int>(division.size());
        info.sentenceMarkCount += static_cast<int>(sentence.size());
        info.charCount += static_cast<int>(chars->size());
        // Pieces are linked on, not copied: the walk ends at the null link of the last node, or at
        // info.pieces itself when the list is empty.
        SYT_MARKPIECE** end = &info.pieces;
        while (*end) end = &(*end)->next;
        *end = first;
        return true;
    } catch (...) {
        try {
            // Dropping pieces reads the codes again, and an exception from that must not leave the
            // function either.
            DropPieces(chunkCodes, marks);
        } catch (...) {
        }
        return false;
    }
}

}  // namespace kelva::synthe
