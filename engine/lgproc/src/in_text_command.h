// In-text commands of a normalised unit: a word with its own reading,
// digit-by-digit and place-value readings, voice commands and "no pause".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sjis_char.h"

namespace kelva::lgproc {

enum CommandType : int {
    kCommandPronunciation = 101,
    kCommandDigits = 102,
    kCommandPlaceValues = 103,
    kCommandMale = 104,
    kCommandFemale = 105,
    kCommandSpeed = 106,
    kCommandVolume = 107,
    kCommandQuality = 108,
    kCommandIntonation = 109,
    kCommandNoPause = 111,
    kCommandSpeedTable = 112,
};

struct InTextCommand {
    int type = 0;
    size_t length = 0;       // characters from "＜" to "＞"
    int value = 0;           // voice commands
    std::u16string surface;  // "発音"; the characters of "棒読み"/"桁読み"
    std::u16string reading;  // "発音"
};

// The command that starts at text[0] ("＜"), or nullopt when the
// characters there are not a valid command. separateFlags decide which
// sentence ends may follow "ポーズなし".
std::optional<InTextCommand> ParseCommand(std::u16string_view text, unsigned separateFlags);

// True for a reading the "発音" command accepts.
bool IsValidCommandReading(std::u16string_view reading);

// The letter a voice command writes in the phonetic string, or 0.
SjisChar VoiceCommandLetter(int type);

}  // namespace kelva::lgproc
