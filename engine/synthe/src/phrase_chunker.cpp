/*
 * Fills the slots of a phrase template with the caller's texts and hands the result out in chunks
 * of prepared items. CheckSlotTexts judges the texts beforehand without touching the caller's
 * settings; the PhraseChunker constructor then takes the leading voice commands, and Next expands
 * segments through ExpandSegment and NextPiece and copies them until a sentence ends or the room
 * is used up. The place reached (cursor_, segment_, position_) is kept between calls, so chunks
 * come out in one forward pass. Prosody relies on segmentOf, which Next fills in step with items.
 */
#include "phrase_chunker.h"

#include <algorithm>

#include "phonetic/chunk_parser.h"
#include "phonetic/phonetic_reader.h"
#include "synthesis_settings.h"

namespace kelva::synthe {

using namespace phrase_result;
using namespace phrase_format;

namespace {

// EUC-JP values with the first byte in the high half, as compared with the codes from ReadCodes.
constexpr uint16_t kBar = 0xA1C3;         // "｜"
constexpr uint16_t kSpace = 0xA1A1;       // "　"
constexpr uint16_t kUnderscore = 0xA1B2;  // "＿"
constexpr size_t kPieceLimit = 128;
constexpr size_t kChunkRoom = 128;

struct Piece {
    std::vector<uint16_t> codes;  // without the "｜"
    bool hasSentenceMark = false;
};

// The slot texts, cut at "｜"; nothing after a final "｜".
std::vector<Piece> SplitPieces(std::span<const uint16_t> codes) {
    // Two "｜" in a row give an empty piece and an empty text gives none: "A｜｜B" makes three
    // pieces, "A｜" makes one.
    std::vector<Piece> pieces;
    size_t i = 0;
    while (i < codes.size()) {
        Piece p;
        while (i < codes.size() && codes[i] != kBar) {
            if (IsSentenceMark(codes[i])) p.hasSentenceMark = true;
            p.codes.push_back(codes[i++]);
        }
        if (i < codes.size()) ++i;  // the "｜"
        pieces.push_back(std::move(p));
    }
    return pieces;
}

// The items of a slot text: its accent phrases, without the chunk's end.
Items ParsePiece(std::span<const uint16_t> codes) {
    // The added comma gives ParseChunk a mark to close on. The chunk end is taken off again
    // because ExpandSegment needs the accent end as the last item.
    std::vector<uint16_t> closed(codes.begin(), codes.end());
    closed.push_back(phonetic_code::kWideComma);
    Items items = ParseChunk(closed);
    if (!items.empty() && IsChunkEnd(items.back())) items.pop_back();
    return items;
}

size_t MoraCount(const Items& items) {
    return static_cast<size_t>(std::count_if(items.begin(), items.end(), IsMora));
}

}  // namespace

int CheckSlotTexts(const PhraseEntry& entry, std::string_view text) {
    std::vector<uint16_t> codes = ReadCodes(text);
    std::vector<Piece> pieces = SplitPieces(codes);
    // One full pass per kind of error, so a sentence mark in the last piece is reported before an
    // overlong first piece.
    for (const Piece& p : pieces)
        if (p.hasSentenceMark) return kSentenceMark;
    for (const Piece& p : pieces)
        if (p.codes.size() > kPieceLimit) return kPieceTooLong;
    size_t counted = pieces.size();
    for (size_t i = 0; i < pieces.size(); ++i) {
        std::span<const uint16_t> c(pieces[i].codes);
        bool commands = false;
        if (i == 0) {
            // The commands go to a throwaway object here; the constructor applies them for real.
            SynthesisSettings scratch(2);
            size_t first = ApplyVoiceCommands(c, scratch);
            commands = first > 0;
            c = c.subspan(first);
        }
        bool parses =
            !c.empty() && c[0] != kSpace && c[0] != kUnderscore && MoraCount(ParsePiece(c)) > 0;
        if (parses) continue;
        if (commands && pieces.size() == 1) {
            counted = 0;  // commands alone fill no slot
            continue;
        }
        return kPieceUnparsed;
    }
    // Surplus pieces pass: for two slots "A｜B｜C" gives 0, and C is not asked for later.
    return counted < entry.SlotCount() ? kTooFewPieces : 0;
}

PhraseChunker::PhraseChunker(const PhraseEntry& entry, std::string_view slotTexts,
                             SynthesisSettings& settings)
    : entry_(entry), text_(ReadCodes(slotTexts)) {
    // The first piece's voice commands apply; a piece they leave empty is
    // passed over (an empty piece without commands is a slot that cannot
    // be read).
    std::optional<std::vector<uint16_t>> piece = NextPiece();
    while (piece) {
        size_t first = ApplyVoiceCommands(*piece, settings);
        if (first == 0 || first < piece->size()) {
            firstPiece_.emplace(piece->begin() + static_cast<std::ptrdiff_t>(first), piece->end());
            break;
        }
        piece = NextPiece();
    }
}

std::optional<std::vector<uint16_t>> PhraseChunker::NextPiece() {
    // The piece the constructor already cut off goes out first; cursor_ stands behind it, so its
    // text is not read twice.
    if (firstPiece_) {
        std::optional<std::vector<uint16_t>> p = std::move(firstPiece_);
        firstPiece_.reset();
        return p;
    }
    if (cursor_ >= text_.size()) return std::nullopt;
    std::vector<uint16_t> piece;
    while (cursor_ < text_.size() && text_[cursor_] != kBar) piece.push_back(text_[cursor_++]);
    if (cursor_ < text_.size()) ++cursor_;
    return piece;
}

// The items of the segment at segment_, into pending_: a fixed part closed
// by its accent phrase's end; a slot's accent phrases, its last one
// running on into the segment's own morae with the accent the rule gives.
int PhraseChunker::ExpandSegment() {
    const PhraseSegment& s = entry_.segments[segment_];
    pending_.clear();
    position_ = 0;
    const size_t own = s.items.size();
    if (!s.slot) {
        // In a fixed part a negative rule counts as no accent, and a rule past the last mora falls
        // back to it: 5 with 3 morae gives 3. A part without morae gets no accent end either.
        size_t accent = s.accentRule >= 0 ? static_cast<size_t>(s.accentRule) : 0;
        pending_ = s.items;
        if (!pending_.empty())
            pending_.push_back({item_code::kAccentPlain,
                                static_cast<uint8_t>(std::min({accent, own, size_t{255}}))});
        return 0;
    }
    std::optional<std::vector<uint16_t>> piece = NextPiece();
    if (!piece || piece->size() > kPieceLimit) return kBadSlot;
    for (uint16_t c : *piece)
        if (IsSentenceMark(c)) return kBadSlot;
    Items items = ParsePiece(*piece);
    if (items.empty() || !IsAccentEnd(items.back())) return kBadSlot;
    // The last accent end comes off so that the segment's own morae can join that phrase, and
    // returns behind them with its code kept and its accent recomputed.
    Item last = items.back();
    items.pop_back();
    size_t g = 0;
    // g counts the morae of the slot's last accent phrase alone; earlier phrases keep their
    // accents as parsed.
    for (size_t i = items.size(); i > 0 && IsMora(items[i - 1]); --i) ++g;
    if (g == 0) return kBadSlot;
    size_t slotAccent = last.second;
    size_t accent = slotAccent;
    switch (s.accentRule) {
        case kKeepSlotAccent:
            break;
        case kDropFinalAccent:
            if (slotAccent == g) accent = 0;
            break;
        case kAccentAtEnd:
        case kAccentAfterEnd:
        case kAccentTwoAfterEnd:
            // An accent the slot text brings wins over these rules. Without one, g = 3 and
            // kAccentAfterEnd give 4, the first of the segment's own morae.
            if (slotAccent == 0)
                accent = g + (s.accentRule == kAccentAtEnd      ? 0
                              : s.accentRule == kAccentAfterEnd ? 1
                                                                : 2);
            break;
        case kNoAccent:
            accent = 0;
            break;
        default:
            if (s.accentRule < 0) return kBadTemplate;
            // A positive rule counts from the first own mora: g = 3 and rule 2 give 5.
            accent = s.accentRule == 0 ? 0 : g + static_cast<size_t>(s.accentRule);
    }
    // With no own morae, an accent placed after the slot moves back to the slot's last mora.
    accent = std::min(accent, g + own);
    pending_ = std::move(items);
    pending_.insert(pending_.end(), s.items.begin(), s.items.end());
    pending_.push_back({last.first, static_cast<uint8_t>(std::min<size_t>(accent, 255))});
    return 0;
}

int PhraseChunker::Next(PhraseChunk& chunk) {
    chunk.items.clear();
    chunk.segmentOf.clear();
    // Tags the item with the current segment_, so a segment's closing items must be appended
    // before segment_ advances.
    auto append = [&](Item item) {
        chunk.items.push_back(item);
        chunk.segmentOf.push_back(static_cast<uint16_t>(segment_));
    };
    while (segment_ < entry_.segments.size()) {
        const PhraseSegment& s = entry_.segments[segment_];
        if (atSegmentStart_) {
            int rc = ExpandSegment();
            if (rc != 0) return rc;
            atSegmentStart_ = false;
        }
        // Copy while the chunk has room for a mora, the end of its accent
        // phrase and a pause; an accent phrase cut by the room is closed
        // here and goes on in the next chunk.
        size_t done = 0;  // morae of the current accent phrase in this chunk
        while (position_ < pending_.size()) {
            Item item = pending_[position_];
            // Three places are the mora, its accent end and the pause. With 125 items the mora
            // still fits and they fill 128; with 126 the chunk is cut, and position_ stays on the
            // mora for the next call.
            if (IsMora(item) && chunk.items.size() + 3 > kChunkRoom) {
                size_t end = position_;
                while (end < pending_.size() && !IsAccentEnd(pending_[end])) ++end;
                if (done > 0 && end < pending_.size()) {
                    // The accent falls in one half only. After 4 morae, accent 7 closes this half
                    // with 0 and leaves 3 for the rest; accent 3 closes it with 3 and leaves 0.
                    // The change stays in pending_, so the next call can count done from 0.
                    Item& close = pending_[end];
                    uint8_t here = close.second <= done ? close.second : 0;
                    append({close.first, here});
                    close.second =
                        close.second > done ? static_cast<uint8_t>(close.second - done) : 0;
                }
                append({item_code::kEndComma, 30});
                return 0;
            }
            append(item);
            done = IsMora(item) ? done + 1 : 0;
            ++position_;
        }
        // The segment is complete.
        bool endsChunk = false;
        if (s.end >= 0) {
            // The end value is divided by 10 to fit one byte: 800 gives 80, and 2550 or more gives
            // 255.
            append({item_code::kEndStop, static_cast<uint8_t>(std::min(s.end / 10, 255))});
            endsChunk = true;
        } else if (s.end == kShortPause) {
            append({item_code::kShortPause, 0});
        } else if (s.end != kRunOn) {
            return kBadTemplate;
        }
        ++segment_;
        atSegmentStart_ = true;
        if (endsChunk) return 0;
        if (chunk.items.size() > kChunkRoom - 1) {
            // A short pause already at the end becomes the closing comma, which saves an item and
            // avoids two pauses in a row.
            if (chunk.items.back().first == item_code::kShortPause) {
                chunk.items.back() = {item_code::kEndComma, 30};
            } else {
                append({item_code::kEndComma, 30});
            }
            return 0;
        }
    }
    // Closes the chunk when the last segment did not end the sentence itself.
    if (!chunk.items.empty()) {
        append({item_code::kEndStop, 0});
        return 0;
    }
    return kFinished;
}

TemplateProsody PhraseChunker::Prosody(const PhraseChunk& chunk) const {
    // The n-th breath group of the template takes the n-th phrase item:
    // count the segments before each one that end a sentence or pause.
    std::vector<size_t> groupOfSegment(entry_.segments.size(), 0);
    for (size_t i = 1; i < entry_.segments.size(); ++i) {
        int32_t end = entry_.segments[i - 1].end;
        groupOfSegment[i] = groupOfSegment[i - 1] + (end >= 0 || end == kShortPause ? 1 : 0);
    }
    // Times beyond ten seconds are taken as ten seconds: the contour is
    // drawn frame by frame over them.
    auto time = [](int32_t v) {
        // kRuleValue is tested before the clamp, which would otherwise turn it into an ordinary
        // time.
        return v == kRuleValue ? std::nullopt : std::optional<int>(std::clamp(v, -10000, 10000));
    };
    TemplateProsody p;
    size_t phraseMorae = 0, groupMorae = 0;
    std::optional<size_t> groupSegment;
    for (size_t i = 0; i < chunk.items.size(); ++i) {
        Item it = chunk.items[i];
        // The stop Next adds after the last segment carries an index one past the end, hence the
        // limit.
        size_t seg = std::min<size_t>(chunk.segmentOf[i], entry_.segments.size() - 1);
        if (IsMora(it)) {
            ++phraseMorae;
            // The first mora decides the group's settings. A group continued after a cut, or split
            // by a pause inside a slot, therefore gets the same template group again.
            if (groupMorae++ == 0) groupSegment = seg;
        } else if (IsAccentEnd(it)) {
            // Accent ends without morae add no entry, so accents stays in step with the phrases
            // that have morae. Both halves of a cut phrase get their segment's settings.
            if (phraseMorae > 0) {
                const PhraseSegment& s = entry_.segments[seg];
                p.accents.push_back({s.accentAmplitude / 100.0, time(s.onset), time(s.rise),
                                     time(s.endOffset), time(s.fall)});
            }
            phraseMorae = 0;
        } else if (IsPause(it) || IsChunkEnd(it)) {
            if (groupMorae > 0 && groupSegment) {
                size_t g = std::min(groupOfSegment[*groupSegment], entry_.groups.size() - 1);
                const PhraseGroup& pg = entry_.groups[g];
                TemplateGroup tg;
                if (pg.amplitude != kRuleValue) tg.share = pg.amplitude / 100.0;
                if (pg.referenceMs != kRuleValue && pg.referenceMs > 0)
                    tg.referenceMs = std::min(pg.referenceMs, 600000);
                tg.onset = time(pg.onset);
                tg.rise = time(pg.rise);
                tg.hold = time(pg.hold);
                tg.fallLead = time(pg.fallLead);
                p.groups.push_back(tg);
            }
            groupMorae = 0;
            groupSegment.reset();
        }
    }
    return p;
}

}  // namespace kelva::synthe
