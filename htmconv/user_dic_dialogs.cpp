/*
 * Holds the state and rules of two user dictionary dialogs, the word list and the word form, apart
 * from their windows: messages go through UserDicPrompts, and a runner passed in operates the
 * form. Each list command opens the dictionary, does its work, closes it and reads the list
 * afresh. The form checks its fields before it touches the dictionary, then replaces an entry by
 * deleting the old one and adding the new one. A single space in a stored field stands for an
 * empty one, so it is turned back into empty text before use.
 */
#include "user_dic_dialogs.h"

#include <cstdint>

#include "qelconv.h"
#include "user_word_rules.h"
#include "word_attributes.h"

namespace kelva::htmconv {

namespace {

constexpr char kCreateFailed[] = "辞書の作成に失敗しました。";
constexpr char kDeleteFailed[] = "単語の削除に失敗しました。";
constexpr char kRegisterFailed[] = "単語の登録に失敗しました。";
constexpr char kAskDelete[] = "ユーザ辞書から削除してもいいですか？";
constexpr char kAskOverwrite[] = "すでに同じ単語が登録されています。\n上書きしてもよろしいですか？";
constexpr char kReplacementMissing[] =
    "「置換え語を登録する」を指定した場合は、「置換え語」の省略はできません。";

// The Shift_JIS lead byte ranges. The half-width kana between them, 0xA1 to 0xDF, are single
// bytes, so AppendKana rejects them.
bool IsLeadByte(uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The kana of a word without reading, katakana as hiragana; false for any
// other character.
bool AppendKana(const std::string& surface, std::string& out) {
    for (size_t i = 0; i < surface.size(); i += 2) {
        const uint8_t lead = uint8_t(surface[i]);
        if (!IsLeadByte(lead) || i + 1 >= surface.size()) return false;
        const unsigned code = unsigned(lead) << 8 | uint8_t(surface[i + 1]);
        // Hiragana pass unchanged, as do the long vowel mark (0x815B) and the middle dot (0x8145).
        if ((code >= 0x829F && code <= 0x82F4) || code == 0x815B || code == 0x8145) {
            out += surface.substr(i, 2);
        } else if (code >= 0x8340 && code <= 0x8396 && code != 0x837F) {
            // Katakana run 0x8340-0x837E and 0x8380-0x8396 (0x837F is no
            // character); hiragana run on without that gap from 0x829F.
            const unsigned hiragana = 0x829F + (code - 0x8340) - (code > 0x837F ? 1 : 0);
            out += char(hiragana >> 8);
            out += char(hiragana & 0xFF);
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

// Joins the first reading of each phrase, with a phrase's own kana where it has none. The two
// failures differ for the callers: no value, when the conversion fails, leaves the reading field
// as it is, while an empty string, when a phrase is not all kana, clears it.
std::optional<std::string> SuggestReading(const std::string& source) {
    if (source.empty()) return std::string();
    std::string text = source;
    text.push_back('\0');
    HConvPhrase* first = nullptr;
    if (HConvConvert(text.data(), 0, 0, &first) != 1) return std::nullopt;
    std::string reading;
    for (HConvPhrase* p = first; p; p = p->next) {
        if (p->readingCount > 0 && p->readings[0]) {
            reading += p->readings[0];
        } else if (!AppendKana(p->surface ? p->surface : "", reading)) {
            // Drops what was gathered so far; a reading for only part of the word would be wrong.
            return std::string();
        }
    }
    return reading;
}

WordDialogModel::WordDialogModel(bool simple, Mode mode, WordDialogValues setup)
    : simple_(simple), mode_(mode), setup_(std::move(setup)) {}

void WordDialogModel::Initialize() {
    surfaceFocused_ = replacementFocused_ = false;
    c_ = Controls{};
    if (mode_ == kAdd) {
        c_.surface = setup_.surface;
        c_.partOfSpeech = 0;  // "一般名詞"
        c_.replaceChecked = false;
        c_.replacementEnabled = false;
        c_.replace = true;
        return;
    }
    c_.continueShown = false;
    c_.partOfSpeech = PartOfSpeechIndex(setup_.posName);
    c_.surface = setup_.surface;
    if (setup_.reading.size() > 1) c_.reading = setup_.reading;  // " " stands for none
    if (simple_) return;
    // The four modes combine two controls: the tick box (on or off) and the choice between replace
    // and contrast. Register puts them together again in the same way, so the two places must
    // agree.
    c_.replaceChecked = setup_.mode == kModeReplace || setup_.mode == kModeContrast;
    c_.replace = setup_.mode == kModeReplace || setup_.mode == kModeReplaceOff;
    c_.replacementEnabled = c_.replaceChecked;
    // Under two bytes means the single space or nothing. The reading is shown only together with a
    // word.
    if (setup_.replacementWord.size() >= 2) {
        c_.replacementWord = setup_.replacementWord;
        if (setup_.replacementReading.size() >= 2)
            c_.replacementReading = setup_.replacementReading;
    }
}

void WordDialogModel::SetSurface(const std::string& text, bool typed) {
    c_.surface = text;
    // Only typing in the focused field suggests a reading, so text set by the program does not
    // overwrite one already there.
    if (!typed || !surfaceFocused_) return;
    if (std::optional<std::string> r = SuggestReading(text)) c_.reading = *r;
}

void WordDialogModel::SetReplacementWord(const std::string& text, bool typed) {
    c_.replacementWord = text;
    if (!typed || !replacementFocused_) return;
    if (std::optional<std::string> r = SuggestReading(text)) c_.replacementReading = *r;
}

void WordDialogModel::SetPartOfSpeech(int index) {
    // Anything out of range, such as -1 for no selection, falls back to the first entry.
    c_.partOfSpeech = index >= 0 && index < kPartOfSpeechCount ? index : 0;
}

void WordDialogModel::SetReplaceChecked(bool checked) {
    c_.replaceChecked = checked;
    c_.replacementEnabled = checked;
}

// Reports the first fault only, in field order, and sets focus to the field concerned; focus stays
// untouched when all is well.
bool WordDialogModel::Validate(UserDicPrompts& prompts, int& focus) const {
    auto fail = [&](const char* message, int id) {
        prompts.Error(message);
        focus = id;
        return false;
    };
    if (TextFault f = CheckSurface(c_.surface); f != TextFault::kNone)
        return fail(SurfaceFaultMessage(f), kIdSurface);
    if (TextFault f = CheckReading(c_.reading); f != TextFault::kNone)
        return fail(ReadingFaultMessage(f), kIdReading);
    if (simple_ || !c_.replaceChecked) return true;
    if (c_.replacementWord.empty()) return fail(kReplacementMissing, kIdReplacementWord);
    if (TextFault f = CheckSurface(c_.replacementWord); f != TextFault::kNone)
        return fail(SurfaceFaultMessage(f), kIdReplacementWord);
    if (TextFault f = CheckReading(c_.replacementReading); f != TextFault::kNone)
        return fail(ReadingFaultMessage(f), kIdReplacementReading);
    return true;
}

// Nothing in the dictionary changes until the fields, the record and the reading have been dealt
// with. False means that the word was not registered, either through an error or because the user
// declined to overwrite.
bool WordDialogModel::Register(UserDicPrompts& prompts, int& focus) {
    const std::string posName = PartOfSpeechNameAt(c_.partOfSpeech);
    const std::string& surface = c_.surface;
    const std::string& reading = c_.reading;
    // The simple form does not edit replacements, so the ones the entry came with are carried over
    // and not lost on a change.
    const std::string word = simple_ ? setup_.replacementWord : c_.replacementWord;
    const std::string wordReading = simple_ ? setup_.replacementReading : c_.replacementReading;
    if (!Validate(prompts, focus)) return false;

    UserWordRecord record;
    if (!word.empty() && word != " ") {
        uint8_t mode = setup_.mode;
        if (!simple_) {
            // With the box unticked the replacement word is still stored, under one of the "off"
            // modes.
            mode = c_.replaceChecked ? (c_.replace ? kModeReplace : kModeContrast)
                                     : (c_.replace ? kModeReplaceOff : kModeContrastOff);
        }
        record = UserWordRecord(mode, word, wordReading == " " ? std::string() : wordReading);
    }
    // A reading the engine cannot store would fail the add after the old
    // word is gone: refused before anything changes.
    if (!IsStorableEntryReading(reading)) {
        prompts.Error(kRegisterFailed);
        focus = kIdReading;
        return false;
    }
    Mode mode = mode_;
    // A new surface or part of speech names a different entry, so it is registered like an added
    // word, with the overwrite question, and the original entry is not deleted.
    if (mode == kChange && (surface != setup_.surface || posName != setup_.posName)) mode = kAdd;
    const char* s = surface.c_str();
    const char* p = posName.c_str();
    if (mode == kAdd) {
        // 1 means that the entry exists. It has to be deleted before the add below, and only after
        // the user agrees.
        if (HConvDicProc(HCONV_DIC_LOOKUP, s, reading.c_str(), p, 0, 0, 0, nullptr, 0) == 1) {
            if (!prompts.Confirm(kAskOverwrite)) return false;
            if (HConvDicProc(HCONV_DIC_DELETE, s, reading.c_str(), p, 0, 0, 0, nullptr, 0) != 1) {
                prompts.Error(kRegisterFailed);
                return false;
            }
        }
    } else if (HConvDicProc(HCONV_DIC_DELETE, s, reading.c_str(), p, 0, 0, 0, record.Data(),
                            record.length) != 1) {
        prompts.Error(kDeleteFailed);
        return false;
    }
    if (HConvDicProc(HCONV_DIC_ADD, s, reading.c_str(), p, 0, 0, 0, record.Data(), record.length) !=
        1) {
        prompts.Error(kRegisterFailed);
        return false;
    }
    return true;
}

// Brings the form back to its state for adding, but with an empty surface instead of the one from
// setup_.
void WordDialogModel::ClearForNext() {
    c_.surface.clear();
    c_.reading.clear();
    c_.partOfSpeech = 0;
    if (simple_) return;
    c_.replaceChecked = false;
    c_.replacementWord.clear();
    c_.replacementReading.clear();
    c_.replacementEnabled = false;
    c_.replace = true;
}

std::vector<WordListModel::Column> WordListModel::Columns(int w) const {
    // The columns and the values from Cells go by position, so a change to one needs the same
    // change in the other.
    if (mode_ == 1) return {{"表記", w / 3}, {"読み", w / 3}, {"品詞", w / 3}};
    return {{"表記", w / 5},     {"読み", w / 5},         {"品詞", w / 7},
            {"置換え語", w / 5}, {"置換え語読み", w / 6}, {"形式", w / 8}};
}

bool WordListModel::Refill(UserDicPrompts& prompts) {
    rows_.clear();
    // Row numbers from the old list no longer apply, so the selection is dropped before anything
    // can fail.
    selected_ = -1;
    if (!EnsureUserDictionary(path_)) {
        prompts.Error(kCreateFailed);
        return false;
    }
    FillWordList(path_, rows_);
    return true;
}

std::vector<std::string> WordListModel::Cells(size_t row) const {
    const WordListEntry& e = rows_.at(row);
    if (mode_ == 1) return {e.surface, e.reading, e.posName};
    return {e.surface, e.reading, e.posName, e.replacementWord, e.replacementReading, e.modeText};
}

// Runs f only if the dictionary could be opened. The stop and the refill follow in either case, so
// the rows show what the dictionary holds even after f failed or was cancelled.
template <typename F>
void WordListModel::Command(UserDicPrompts& prompts, F f) {
    if (HConvReStartDic(nullptr, path_.c_str(), 1) == 1) {
        f();
    } else {
        prompts.Error(kRegisterFailed);
    }
    HConvStopDic();
    Refill(prompts);
}

void WordListModel::AddWord(UserDicPrompts& prompts, const WordDialogRunner& run) {
    Command(prompts, [&] {
        // Made inside Command so that the dictionary is open while the runner works with the form.
        WordDialogModel dialog(mode_ == 1, WordDialogModel::kAdd, WordDialogValues{});
        run(dialog);
    });
}

void WordListModel::ChangeWord(UserDicPrompts& prompts, const WordDialogRunner& run) {
    if (selected_ < 0) return;
    const WordListEntry e = rows_[size_t(selected_)];
    Command(prompts, [&] {
        // Filled by position, so the order must follow the fields of WordDialogValues.
        WordDialogValues setup{e.surface,  e.reading,         e.posName,
                               e.modeText, e.replacementWord, e.replacementReading,
                               e.mode};
        WordDialogModel dialog(mode_ == 1, WordDialogModel::kChange, std::move(setup));
        run(dialog);
    });
}

void WordListModel::DeleteWord(UserDicPrompts& prompts) {
    if (selected_ < 0) return;
    if (!prompts.Confirm(kAskDelete)) return;
    const WordListEntry e = rows_[size_t(selected_)];
    Command(prompts, [&] {
        // Built by the same rule as in Register: the record stays empty unless the entry has a
        // real replacement word.
        UserWordRecord record;
        if (!e.replacementWord.empty() && e.replacementWord != " ")
            record =
                UserWordRecord(e.mode, e.replacementWord,
                               e.replacementReading == " " ? std::string() : e.replacementReading);
        const std::string reading = e.reading == " " ? std::string() : e.reading;
        if (HConvDicProc(HCONV_DIC_DELETE, e.surface.c_str(), reading.c_str(), e.posName.c_str(), 0,
                         0, 0, record.Data(), record.length) != 1)
            prompts.Error(kDeleteFailed);
    });
}

}  // namespace kelva::htmconv
