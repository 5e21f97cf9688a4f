/*
 * Turns one normalised unit into a table of linked positions in the arena. ScanSentence cuts the
 * characters into runs with the state machine, expands the runs into a vector of pending
 * positions, and copies these into the arena only once their final number is known. A
 * pronunciation or voice command becomes one position that carries a ready lattice node. Pending
 * entries point at commands stored inside the runs, so the run vector must stay unchanged until
 * the nodes are built.
 */
#include "sentence_scanner.h"

#include <optional>
#include <vector>

#include "char_classes.h"
#include "in_text_command.h"
#include "lng_codes.h"
#include "platform/byte_order.h"
#include "scan_types.h"

namespace kelva::lgproc {

namespace {

// Covers the characters from start up to but not including end. The type is the machine state in
// which the run was closed, or the command's type when command is set.
struct Run {
    size_t start;
    size_t end;
    int type;
    std::optional<InTextCommand> command;
};

uint32_t VoiceCommandFlag(int type) {
    switch (type) {
        case kCommandMale:
            return kPosMale;
        case kCommandFemale:
            return kPosFemale;
        case kCommandSpeed:
            return kPosSpeed;
        case kCommandIntonation:
            return kPosIntonation;
        case kCommandVolume:
            return kPosVolume;
        case kCommandQuality:
            return kPosQuality;
        case kCommandSpeedTable:
            return kPosSpeedTable;
        default:
            return 0;
    }
}

std::vector<Run> MakeRuns(std::u16string_view chars, const ScanSettings& settings,
                          const ScanMachine& machine) {
    std::vector<Run> runs;
    int state = 1;
    bool open = false;
    // The run takes the state the machine is in when it closes, so this must be called before
    // state moves on, and before another run is pushed, as it writes to runs.back().
    auto close = [&](size_t end) {
        if (open) runs.back().end = end, runs.back().type = state;
        open = false;
    };
    for (size_t i = 0; i < chars.size();) {
        if (settings.textCommands && settings.signMode == 1 && chars[i] == ch::kLess) {
            if (auto command = ParseCommand(chars.substr(i), settings.separateFlags)) {
                close(i);
                runs.push_back({i, i + command->length, command->type, command});
                i += command->length;
                // Scanning starts afresh after a command, so the characters on either side of it
                // never share a run.
                state = 1;
                continue;
            }
        }
        const int type = ScanTypeOf(chars, i, state, settings.separateFlags);
        const ScanTransition* t = machine.Find(state, type);
        // Without a transition the state stays, and the character joins the open run or starts
        // one.
        if (t) {
            switch (t->action) {
                case kActionClose:
                    close(i);
                    break;
                case kActionExtend:
                    if (!open) runs.push_back({i, i, 0, std::nullopt}), open = true;
                    break;
                case kActionCloseAndStart:
                    close(i);
                    runs.push_back({i, i, 0, std::nullopt});
                    open = true;
                    break;
                default:
                    break;
            }
            state = t->next;
        } else if (!open) {
            runs.push_back({i, i, 0, std::nullopt});
            open = true;
        }
        ++i;
        // A final state ends the scan early; the close below then stretches a run that is still
        // open to the end of the unit, with the final state as its type.
        if (ScanMachine::IsFinal(state)) break;
    }
    close(chars.size());
    return runs;
}

// A position before it is placed in the arena.
struct Pending {
    SjisChar c;
    uint32_t flags;
    uint8_t runType;
    const InTextCommand* command;
};

void AddRunPositions(const Run& run, std::u16string_view chars, const std::vector<bool>* lowerCase,
                     std::vector<Pending>& out, bool& stop) {
    if (run.command) {
        const InTextCommand& c = *run.command;
        switch (c.type) {
            case kCommandNoPause:
                stop = true;
                return;
            case kCommandDigits:
            case kCommandPlaceValues:
                for (size_t k = 0; k < c.surface.size(); ++k) {
                    uint32_t flags = c.type == kCommandDigits ? kPosDigits : kPosPlaceValues;
                    // A surface of three characters is marked first, none, last; a single
                    // character gets both marks.
                    if (k == 0) flags |= kPosDigitsFirst;
                    if (k + 1 == c.surface.size()) flags |= kPosDigitsLast;
                    out.push_back({c.surface[k], flags, uint8_t(run.type), nullptr});
                }
                return;
            case kCommandPronunciation:
                out.push_back({chars[run.start], kPosPronunciation, uint8_t(run.type), &c});
                return;
            default:
                out.push_back({chars[run.start], VoiceCommandFlag(c.type), uint8_t(run.type), &c});
                return;
        }
    }
    size_t first = run.start;
    // Long-vowel marks at the head of such a run are kept only after kana or another mark, which
    // they can lengthen. At the start of a unit ーーア leaves only ア, and a run of marks alone leaves
    // no position.
    if (run.type == 8 && chars[first] == ch::kLongVowel) {
        bool afterKana = !out.empty() && (IsKatakana(out.back().c) || IsHiragana(out.back().c) ||
                                          out.back().c == ch::kLongVowel);
        if (!afterKana)
            while (first < run.end && chars[first] == ch::kLongVowel) ++first;
    }
    for (size_t k = first; k < run.end; ++k) {
        // k counts characters of the unit, as lowerCase does, and not positions, which dropped or
        // expanded characters shift.
        const bool lower = lowerCase && k < lowerCase->size() && (*lowerCase)[k];
        out.push_back({chars[k], lower ? uint32_t(kPosLowerCase) : 0u, uint8_t(run.type), nullptr});
    }
}

// "1,000" is read as "1000": a comma between a number and exactly three
// number characters goes.
void RemoveThousandsCommas(std::vector<Pending>& positions) {
    if (positions.size() < 5) return;
    std::vector<Pending> kept;
    kept.reserve(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        // The neighbours are read from positions and not from kept, so an earlier removal does not
        // affect the test: 1,234,567 loses both commas, while 1,0000 and 12,34 keep theirs.
        if (positions[i].c == ch::kComma && !positions[i].command && i > 0 &&
            IsNumberChar(positions[i - 1].c) && i + 3 < positions.size() + 0 &&
            IsNumberChar(positions[i + 1].c) && IsNumberChar(positions[i + 2].c) &&
            IsNumberChar(positions[i + 3].c) &&
            (i + 4 >= positions.size() || !IsNumberChar(positions[i + 4].c)))
            continue;
        kept.push_back(positions[i]);
    }
    positions.swap(kept);
}

WordRecord* CommandRecord(const InTextCommand& c, UnitArena& arena) {
    std::string surface, reading;
    if (c.type == kCommandPronunciation) {
        for (SjisChar s : c.surface) AppendChar(surface, s);
        for (SjisChar r : c.reading) AppendChar(reading, r);
        WordRecord* w = NewWordRecord(arena, surface, reading, 0);
        if (w) w->kind = kWordPronunciation, w->posCode = 1;
        return w;
    }
    // A voice command holds its type as the code and its value as the cost.
    WordRecord* w = NewWordRecord(arena, "", "", kItemCost);
    if (w) {
        w->kind = kWordVoiceCommand;
        w->posCode = uint16_t(c.type);
        auto* items = const_cast<uint8_t*>(w->Items());
        // The value takes two bytes, high byte first: 300 is stored as 01 2C.
        kelva::platform::StoreBe16(items, uint16_t(c.value));
    }
    return w;
}

}  // namespace

int ScanSentence(std::string_view unit, const ScanSettings& settings, const ScanMachine& machine,
                 UnitArena& arena, ScanResult& result) {
    // This drops what the arena held for the previous unit. The result is emptied with it because
    // its positions point into arena memory.
    arena.Reset();
    result = {};
    const std::u16string chars = ToChars(unit);
    const std::vector<Run> runs = MakeRuns(chars, settings, machine);

    std::vector<Pending> pending;
    bool noPause = false;
    for (const Run& run : runs) {
        if (noPause) {
            // Only the sentence end that the "no pause" command governs follows.
            pending.push_back({chars[run.start], kPosAfterNoPause, uint8_t(run.type), nullptr});
            break;
        }
        AddRunPositions(run, chars, settings.lowerCase, pending, noPause);
    }
    result.noPause = noPause;
    if (settings.numericMode == 1 || settings.numericMode == 2) RemoveThousandsCommas(pending);
    if (pending.size() > size_t(PositionTable::kMaxPositions)) return kLngMemory;

    const int count = int(pending.size());
    // Two extra entries guard the ends. Three characters give five items: 1 to 3 hold the
    // characters, item 0 is its own prev and item 4 its own next. An empty unit gives just the two
    // guards.
    auto* items = static_cast<Position*>(arena.Allocate(sizeof(Position) * size_t(count + 2)));
    if (!items) return kLngMemory;
    for (int i = 0; i < count + 2; ++i) {
        new (&items[i]) Position();
        items[i].prev = uint16_t(i > 0 ? i - 1 : 0);
        items[i].next = uint16_t(i <= count ? i + 1 : count + 1);
    }
    for (int i = 0; i < count; ++i) {
        const Pending& p = pending[size_t(i)];
        Position& pos = items[i + 1];
        pos.c = p.c;
        pos.flags = p.flags;
        pos.runType = p.runType;
        if (!p.command) continue;
        WordRecord* word = CommandRecord(*p.command, arena);
        auto* node = arena.New<LatticeNode>();
        if (!word || !node) return kLngMemory;
        node->word = word;
        node->start = uint16_t(i + 1);
        node->length = 1;
        if (p.command->type == kCommandPronunciation) node->flags |= kNodePronunciation;
        // The node covers only its own position, so it is the first node both to start and to end
        // there.
        pos.firstStarting = node;
        pos.firstEnding = node;
        pos.nodeCount = 1;
    }
    // Set only after all allocations have succeeded, so a failed scan leaves the position table at
    // its default.
    result.positions.items = items;
    result.positions.count = count;
    return kLngOk;
}

}  // namespace kelva::lgproc
