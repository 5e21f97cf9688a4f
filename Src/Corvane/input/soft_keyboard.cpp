/*
 * Runs an on-screen keyboard for both a pointer and step-by-step scanning with few switches. Keys
 * sit in groups and subgroups, and a page number decides which groups are shown and how text is
 * typed. The scan position is a level plus three indices, moved by ScanNext and SelectScanned,
 * while a pointer press moves it to the touched key. Either way the key is first noted as pressed;
 * PressKey then carries it out, changing the page, typing through the typing interface or ending
 * the keyboard through the host. The host also does the repainting.
 */
#include "soft_keyboard.h"

#include <algorithm>
#include <array>

namespace kelva::input {

namespace {

// Groups shown on each page: ひらがな, カタカナ, ローマ字（全角）, ローマ字（半角）.
constexpr std::array<std::array<bool, 4>, kKeyGroupCount> kShownOnPage = {{
    {true, false, false, false},  // hiragana table
    {true, false, false, false},  // small hiragana
    {false, true, false, false},  // katakana table
    {false, true, false, false},  // small katakana
    {true, true, false, false},   // kana punctuation
    {false, false, true, true},   // capital letters
    {false, false, true, true},   // small letters
    {false, false, true, true},   // symbols
    {true, true, true, true},     // number pad
    {true, true, true, true},     // arrows
    {true, true, false, false},   // kana page keys
    {false, false, true, true},   // roman page keys
    {true, true, false, false},   // conversion keys
    {true, true, true, true},     // editing keys
    {true, true, true, true},     // back key
    {true, true, true, true},     // write key
}};

// The plain caption is the lookup key; the second picture is for a caption that the converter has
// changed.
struct CommandPictures {
    const char* caption;
    const char* normal;
    const char* hiragana;
};

constexpr CommandPictures kCommandPictures[] = {
    {"変換", "Button/共通/henkan.bmp", "Button/共通/hi_henkan.bmp"},
    {"確定", "Button/共通/kakutei.bmp", "Button/共通/hi_kakutei.bmp"},
    {"取消", "Button/共通/torikesi.bmp", "Button/共通/hi_torikesi.bmp"},
    {"全角", "Button/共通/zenkaku_henkan.bmp", "Button/共通/hi_zenkaku.bmp"},
    {"半角", "Button/共通/hankaku_henkan.bmp", "Button/共通/hi_hankaku.bmp"},
    {"削除", "Button/共通/sakujyo.bmp", "Button/共通/hi_sakujyo.bmp"},
    {"戻る", "Button/共通/modoru.bmp", "Button/共通/hi_modoru.bmp"},
    {"書き込む", "Button/共通/kakikomu.bmp", "Button/共通/hi_kakikomu.bmp"},
};

// Returns null for a key without its own pictures, which callers use to skip it.
const CommandPictures* CommandPicturesOf(const std::string& caption) {
    for (const CommandPictures& c : kCommandPictures)
        if (caption == c.caption) return &c;
    return nullptr;
}

// The dialog font's character height at 96 dots per inch (9 points).
constexpr int kDialogFontHeight = 12;
constexpr int kDpi = 96;

constexpr const char* kToKatakanaPicture = "Button/ひらがな/katakana_henkan.bmp";
constexpr const char* kToHiraganaPicture = "Button/カタカナ/hiragana_henkan.bmp";

}  // namespace

CSoftKeyboard::CSoftKeyboard(ISoftKeyboardHost& host, IKeyboardTyping& typing, int mode,
                             int hiraganaFlag, const foundation::CCvOptionSupportData& support)
    : m_host(host), m_typing(typing), m_mode(mode), m_support(support) {
    SetFlag(hiraganaFlag);
    // Leaves text unchanged until another converter is set. It has to be in place before SetPage,
    // which may already convert captions.
    m_convert = [](const std::string& text, int) { return text; };
    m_font = std::make_unique<kelva::ui::CFont>();
    m_font->CreateFont(kDialogFontHeight * 96 / kDpi, 900, kelva::ui::kFaceGothic);
    m_groups = BuildKeyGroups();
    // The groups have to exist by now, since the conversion keys are looked up among them.
    GreyConversionWithoutInputMethod();
    SetPage(mode == 0 ? 0 : 3);
    ScanToGroup(mode == 0 ? kHiraganaTable : kCapitalLetters);
    // Needed for the start on page 3, where SetPage does not refresh the captions itself.
    RefreshCommandCaptions(support);
}

CSoftKeyboard::~CSoftKeyboard() = default;

// Sets how keys type, then which groups show, then their captions. Input kind 2 types kana and 1
// types letters; kana kind 1 is hiragana and 2 katakana; width 1 is full and 2 half. The letter
// pages leave the kana kind as it was. An out-of-range page is clamped to 0 to 3.
void CSoftKeyboard::SetPage(int page) {
    page = std::clamp(page, 0, 3);
    m_page = page;
    switch (page) {
        case 0:
            m_inputKind = 2, m_kanaKind = 1, m_width = 1;
            break;
        case 1:
            m_inputKind = 2, m_kanaKind = 2, m_width = 1;
            break;
        case 2:
            m_inputKind = 1, m_width = 1;
            break;
        default:
            m_inputKind = 1, m_width = 2;
            break;
    }
    for (int g = 0; g < kKeyGroupCount; ++g) {
        bool shown = kShownOnPage[g][page];
        // Addresses and passwords are typed without kana conversion.
        if (m_mode == 2 || m_mode == 3)
            if (g == kRomanPageKeys || g == kConversionKeys) shown = false;
        m_groups[g]->m_visible = shown;
        m_host.InvalidateRect(m_groups[g]->m_rect);
    }
    CKeyButton& toggle = *Group(kKanaPageKeys).m_subGroups[0]->m_keys[1];
    // Noted before the loop below puts the first caption back. Hidden groups keep their captions,
    // so going from カタカナ to the letters and then to ひらがな arrives here with the old caption still
    // on the key.
    const bool toggleShowedHiragana = toggle.m_caption != toggle.m_firstCaption;
    for (const auto& group : m_groups) {
        if (!group->m_visible) continue;
        for (const auto& sub : group->m_subGroups)
            for (const auto& key : sub->m_keys) {
                // Page 3 uses the second captions where a key has one; the other pages use the
                // first.
                if (page < 3)
                    key->m_caption = key->m_firstCaption;
                else if (!key->m_secondCaption.empty())
                    key->m_caption = key->m_secondCaption;
            }
    }
    // The katakana/hiragana key shows "カタカナ" again when a page of the
    // roman keys led back to ひらがな: its picture says so too.
    if (toggle.m_caption == toggle.m_firstCaption && toggleShowedHiragana)
        toggle.SetBitmaps(kToKatakanaPicture, nullptr);
    if (page < 3) RefreshCommandCaptions(m_support);
}

void CSoftKeyboard::RefreshCommandCaptions(const foundation::CCvOptionSupportData& support) {
    // SetPage passes the member itself, and then there is nothing to copy.
    if (&support != &m_support) m_support = support;
    for (const auto& group : m_groups)
        for (const auto& sub : group->m_subGroups)
            for (const auto& key : sub->m_keys) {
                const CommandPictures* pictures = CommandPicturesOf(key->m_caption);
                if (!pictures) continue;
                // Only the displayed text is converted. The plain caption stays, because picture
                // lookup and key handling compare against it.
                key->m_displayCaption = m_convert(key->m_caption, GetFlag());
                key->SetBitmaps(
                    key->m_displayCaption != key->m_caption ? pictures->hiragana : pictures->normal,
                    nullptr);
                m_host.InvalidateRect(key->m_rect);
            }
    // The number of passes a scan makes inside a group before it leaves for the back key.
    m_passLimit = m_support.m_returnFocus;
    m_host.InvalidateRect(RECT{0, 0, kKeyboardWidth, kKeyboardHeight});
}

// Returns the first match in group order, or null over a gap. The key still belongs to its
// subgroup.
CKeyButton* CSoftKeyboard::HitTest(POINT pt) const {
    for (const auto& group : m_groups) {
        if (!group->m_visible) continue;
        for (const auto& sub : group->m_subGroups)
            for (const auto& key : sub->m_keys)
                if (key->m_visible && !key->m_blank && PtInRect(key->HitRect(), pt))
                    return key.get();
    }
    return nullptr;
}

void CSoftKeyboard::UpdateHover(POINT pt) {
    for (const auto& group : m_groups) {
        if (!group->m_visible) continue;
        for (const auto& sub : group->m_subGroups)
            for (const auto& key : sub->m_keys) {
                if (!key->m_visible || key->m_blank) continue;
                const int32_t hover = PtInRect(key->HitRect(), pt) ? 1 : 0;
                // Only keys whose state changes are repainted, so a pointer moving within one key
                // causes no drawing.
                if (hover == key->m_hover) continue;
                key->m_hover = hover;
                m_host.InvalidateRect(key->m_rect);
            }
    }
}

// The indices count all subgroups and keys, not just the candidates, and are not range-checked
// here; whoever moves the scan has to keep them valid.
CKeySubGroup& CSoftKeyboard::CurrentSubGroupItem() const {
    return *Group(m_group).m_subGroups[m_subGroup];
}

CKeyButton& CSoftKeyboard::CurrentKeyButton() const {
    return *CurrentSubGroupItem().m_keys[m_key];
}

// Touches only the item at the current level. Callers therefore clear the mark before they change
// the level or an index and set it afterwards; otherwise the old item would stay marked.
void CSoftKeyboard::SetMark(int32_t mark) {
    switch (m_level) {
        case ScanLevel::Group:
            Group(m_group).m_scanMark = mark;
            break;
        case ScanLevel::SubGroup:
            CurrentSubGroupItem().m_scanMark = mark;
            break;
        case ScanLevel::Key:
            CurrentKeyButton().m_scanMark = mark;
            break;
    }
}

void CSoftKeyboard::InvalidateCurrent() {
    switch (m_level) {
        case ScanLevel::Group:
            m_host.InvalidateRect(Group(m_group).m_rect);
            break;
        case ScanLevel::SubGroup:
            m_host.InvalidateRect(CurrentSubGroupItem().m_rect);
            break;
        case ScanLevel::Key:
            m_host.InvalidateRect(CurrentKeyButton().m_rect);
            break;
    }
}

// Fills in the subgroup and key as well, so that both indices name a real candidate if the scan
// goes deeper. The previous mark is not cleared here; that is up to the caller.
void CSoftKeyboard::ScanToGroup(int group) {
    m_level = ScanLevel::Group;
    m_group = group;
    const auto subs = Group(group).Candidates();
    m_subGroup = subs.empty() ? 0 : subs.front()->m_index;
    const auto keys = CurrentSubGroupItem().Candidates();
    m_key = keys.empty() ? 0 : keys.front()->m_index;
    SetMark(1);
    InvalidateCurrent();
}

namespace {

// The position after (or before) pos in a list of n, wrapping; pos -1
// (not in the list) starts at the first (or last).
size_t Step(long pos, size_t n, bool backward) {
    // In a list of 4, forward from 3 gives 0 and backward from 0 gives 3.
    if (pos < 0) return backward ? n - 1 : 0;
    if (backward) return pos == 0 ? n - 1 : static_cast<size_t>(pos) - 1;
    return (static_cast<size_t>(pos) + 1) % n;
}

template <typename T>
long IndexIn(const std::vector<T*>& items, const T* item) {
    auto it = std::find(items.begin(), items.end(), item);
    return it == items.end() ? -1 : static_cast<long>(it - items.begin());
}

// The candidate after (backward: before) current, wrapping. Coming round
// to the first (backward: the last) ends a pass over the level; once as
// many passes as the limit are done, or at once with a limit of 0 or
// less, null: the scan leaves for 戻る.
template <typename T>
T* NextCandidate(const std::vector<T*>& items, const T* current, bool backward, int limit,
                 int& passes) {
    if (items.empty() || limit <= 0) return nullptr;
    const size_t next = Step(IndexIn(items, current), items.size(), backward);
    // The pass count rises only when the step lands on the end item. With three items, a limit of
    // 2 and a start at the first, the steps give second, third, first, second, third and then
    // null. The counter returns to 0 for the next scan.
    if (next == (backward ? items.size() - 1 : 0) && ++passes >= limit) {
        passes = 0;
        return nullptr;
    }
    return items[next];
}

}  // namespace

// Moves the mark to the next or previous item of the current level. The group level goes round for
// ever, while the two inner levels give up after the pass limit.
void CSoftKeyboard::ScanNext(bool backward) {
    SetMark(0);
    InvalidateCurrent();
    // A level with a single candidate offers nothing to step through, so the scan climbs out of
    // it. The two tests run in this order so that one call can climb from a key to its group.
    if (m_level == ScanLevel::Key && CurrentSubGroupItem().Candidates().size() == 1)
        m_level = ScanLevel::SubGroup;
    if (m_level == ScanLevel::SubGroup && Group(m_group).Candidates().size() == 1)
        m_level = ScanLevel::Group;

    // Expects the old mark to be cleared already, as it is at the top of this method.
    auto escapeToBack = [this] {
        m_level = ScanLevel::Group;
        m_group = kBackKey;
        m_subGroup = 0;
        m_key = 0;
        SetMark(1);
        InvalidateCurrent();
    };

    switch (m_level) {
        case ScanLevel::Group: {
            std::vector<CKeyGroup*> shown;
            for (const auto& group : m_groups)
                if (group->m_visible) shown.push_back(group.get());
            // Scanning follows the tab index and not the array order; groups with equal indices
            // keep their array order.
            std::stable_sort(shown.begin(), shown.end(),
                             [](const CKeyGroup* a, const CKeyGroup* b) {
                                 return a->m_nTabIndex < b->m_nTabIndex;
                             });
            if (!shown.empty()) {
                const size_t next =
                    Step(IndexIn(shown, m_groups[m_group].get()), shown.size(), backward);
                m_group = shown[next]->m_index;
            }
            // Placeholders only: choosing the group sets the first real candidates.
            m_subGroup = 0;
            m_key = 0;
            SetMark(1);
            InvalidateCurrent();
            break;
        }
        case ScanLevel::SubGroup: {
            CKeySubGroup* next = NextCandidate(Group(m_group).Candidates(), &CurrentSubGroupItem(),
                                               backward, m_passLimit, m_subGroupPasses);
            if (!next) {
                escapeToBack();
                break;
            }
            m_subGroup = next->m_index;
            m_key = 0;
            SetMark(1);
            InvalidateCurrent();
            break;
        }
        case ScanLevel::Key: {
            CKeyButton* next =
                NextCandidate(CurrentSubGroupItem().Candidates(), &CurrentKeyButton(), backward,
                              m_passLimit, m_keyPasses);
            if (!next) {
                escapeToBack();
                break;
            }
            m_key = next->m_index;
            SetMark(1);
            InvalidateCurrent();
            break;
        }
    }
}

// Goes one level down, or presses the key when the scan is already on one. A group with a single
// subgroup goes straight to its keys, and if that subgroup has just one key, the key is pressed by
// the same selection.
void CSoftKeyboard::SelectScanned() {
    SetMark(0);
    InvalidateCurrent();
    CKeyButton* press = nullptr;
    auto enterSubGroup = [this](CKeySubGroup& sub) {
        m_level = ScanLevel::Key;
        m_subGroup = sub.m_index;
        const auto keys = sub.Candidates();
        m_key = keys.empty() ? 0 : keys.front()->m_index;
        return keys.size();
    };
    switch (m_level) {
        case ScanLevel::Group: {
            const auto subs = Group(m_group).Candidates();
            if (subs.size() == 1) {
                if (enterSubGroup(*subs.front()) == 1) press = &CurrentKeyButton();
            } else {
                m_level = ScanLevel::SubGroup;
                m_subGroup = subs.empty() ? 0 : subs.front()->m_index;
            }
            break;
        }
        case ScanLevel::SubGroup:
            // The number of keys is ignored here, so even a lone key is only marked and needs one
            // more selection.
            enterSubGroup(CurrentSubGroupItem());
            break;
        case ScanLevel::Key:
            press = &CurrentKeyButton();
            break;
    }
    SetMark(1);
    InvalidateCurrent();
    // Without candidates the indices fall back to 0, which can name a hidden or blank key; that is
    // not pressed.
    if (!press || !press->m_visible || press->m_blank) return;
    PressAt(press->Centre());
    // The key is seen pressed for a moment, as under a finger.
    m_host.UpdateNow();
    // Blocks the user-interface thread, which is why the pressed look is painted before it and not
    // left to the message loop.
    m_host.Sleep(15);
    PressKey();
    // Still recognises the key although PressKey may have changed the page, because SetPage leaves
    // the captions of hidden groups alone.
    FollowPageKey(*press);
}

int CSoftKeyboard::GroupOf(const CKeyButton& key) const {
    return key.m_subGroup->m_group->m_index;
}

bool CSoftKeyboard::IsKey(const CKeyButton& key, int group, const char* caption) const {
    return GroupOf(key) == group && key.m_caption == caption;
}

void CSoftKeyboard::FollowPageKey(CKeyButton& key) {
    int to;
    // The group is part of the test, so that a letter key with the same caption does not count as
    // a page key. Keys that switch カタカナ or the width match neither case, and the mark stays on
    // them.
    if (IsKey(key, kKanaPageKeys, "Ａ"))
        to = kCapitalLetters;
    else if (key.m_caption == "かな")
        to = kHiraganaTable;
    else
        return;
    // ScanToGroup does not clear the old mark, and this key is about to be hidden with its page.
    key.m_scanMark = 0;
    m_host.InvalidateRect(key.m_rect);
    ScanToGroup(to);
}

void CSoftKeyboard::OnMouseDown(POINT pt) {
    CKeyButton* key = HitTest(pt);
    if (!key) return;
    // The scan moves to the touched key, so later scanning goes on from there.
    SetMark(0);
    InvalidateCurrent();
    m_level = ScanLevel::Key;
    m_group = GroupOf(*key);
    m_subGroup = key->m_subGroup->m_index;
    m_key = key->m_index;
    SetMark(1);
    InvalidateCurrent();
    PressAt(key->Centre());
    // The page itself changes when the button is released.
    FollowPageKey(*key);
}

void CSoftKeyboard::OnMouseMove(POINT pt) {
    // Sliding off the key cancels it: with no pressed key, PressKey does nothing.
    if (m_pressedKey && !PtInRect(m_pressedKey->HitRect(), pt)) ReleasePressed();
    UpdateHover(pt);
}

void CSoftKeyboard::PressAt(POINT pt) {
    CKeyButton* key = HitTest(pt);
    if (!key) return;
    // At most one key is down at a time, so a key still held is let go first.
    if (m_pressedKey && m_pressedKey != key) ReleasePressed();
    m_pressedKey = key;
    key->m_pressed = 1;
    m_host.InvalidateRect(key->m_rect);
}

void CSoftKeyboard::ReleasePressed() {
    if (!m_pressedKey) return;
    m_pressedKey->m_pressed = 0;
    m_host.InvalidateRect(m_pressedKey->m_rect);
    m_pressedKey = nullptr;
}

// Carries out the key noted by PressAt and then releases it. Page keys come first and return
// early, as they type nothing.
void CSoftKeyboard::PressKey() {
    CKeyButton* key = m_pressedKey;
    if (!key) return;
    const int group = GroupOf(*key);
    // The page keys.
    bool pageKey = true;
    if (IsKey(*key, kKanaPageKeys, "Ａ")) {
        SetPage(2);
    } else if (IsKey(*key, kRomanPageKeys, "かな")) {
        SetPage(0);
    } else if (IsKey(*key, kKanaPageKeys, "カタカナ")) {
        SetPage(1);
        key->SetBitmaps(kToHiraganaPicture, nullptr);
        // Set after SetPage, which has just put the first caption back. The caption names the page
        // that the next press leads to.
        key->m_caption = "ひらがな";
    } else if (IsKey(*key, kKanaPageKeys, "ひらがな")) {
        SetPage(0);
        key->SetBitmaps(kToKatakanaPicture, nullptr);
        key->m_caption = "カタカナ";
    } else if (IsKey(*key, kRomanPageKeys, "半角") || IsKey(*key, kRomanPageKeys, "全角")) {
        const bool toHalf = key->m_caption == "半角";
        SetPage(toHalf ? 3 : 2);
        // The key offers the other width: after 半角 the page is half width and the key reads 全角.
        key->m_caption = toHalf ? "全角" : "半角";
        key->m_displayCaption = m_convert(key->m_caption, GetFlag());
        // Never null here, since both 全角 and 半角 are in the picture table.
        const CommandPictures* pictures = CommandPicturesOf(key->m_caption);
        const char* picture =
            key->m_displayCaption != key->m_caption ? pictures->hiragana : pictures->normal;
        key->SetBitmaps(picture, picture);
    } else {
        pageKey = false;
    }
    if (pageKey) {
        ReleasePressed();
        return;
    }

    m_host.InvalidateRect(key->m_rect);
    const std::string caption = key->m_caption;
    switch (group) {
        case kHiraganaTable:
        case kSmallHiragana:
        case kKatakanaTable:
        case kSmallKatakana:
        case kKanaPunctuation:
            TypeKana(caption);
            break;
        case kNumberPad:
            // On the kana pages digits go through the input method like kana; on the letter pages
            // they are inserted as characters of the page's width.
            if (m_inputKind == 2) {
                TypeKana(caption);
                break;
            }
            [[fallthrough]];
        case kCapitalLetters:
        case kSmallLetters:
        case kSymbols: {
            // A failed mapping inserts nothing.
            const std::string text = m_width == 1 ? ToFullWidth(caption) : ToHalfWidth(caption);
            if (!text.empty()) m_typing.Insert(text);
            break;
        }
        case kArrows:
        case kConversionKeys:
        case kEditingKeys:
            PressCommand(*key);
            break;
        case kBackKey:
            // The host must not destroy the keyboard inside this call, because the pressed key is
            // still released afterwards.
            m_host.EndKeyboard(2);
            break;
        case kWriteKey:
            m_host.EndKeyboard(1);
            break;
        default:
            break;
    }
    ReleasePressed();
}

// Decides by the plain caption, not the displayed one. 取消 is sent only while a composition is open
// and is otherwise ignored. The space follows the page's width, and any remaining key sends its
// own key code unless it is greyed.
void CSoftKeyboard::PressCommand(CKeyButton& key) {
    const std::string& caption = key.m_caption;
    if (caption == "確定")
        m_typing.CompleteComposition();
    else if (caption == "Enter")
        m_typing.PostEnter();
    else if (caption == "取消") {
        if (m_typing.HasComposition()) m_typing.SendKey(key.m_keyCode, false, false);
    } else if (caption == "スペース" || caption == "ｽﾍﾟｰｽ")
        m_typing.Insert(m_width == 1 ? "　" : " ");
    else if (!key.m_greyed)
        m_typing.SendKey(key.m_keyCode, false, false);
}

void CSoftKeyboard::GreyConversionWithoutInputMethod() {
    // Without an input method there is nothing to convert.
    if (m_typing.HasInputMethod()) return;
    for (const auto& sub : Group(kConversionKeys).m_subGroups)
        for (const auto& key : sub->m_keys)
            if (key->m_caption == "変換" && !key->m_greyed) {
                key->m_greyed = 1;
                m_host.InvalidateRect(key->m_rect);
            }
}

// Types one kana as the keystrokes the input method expects, or as plain text when there is no
// input method. A caption missing from the kana table types nothing.
void CSoftKeyboard::TypeKana(const std::string& caption) {
    const KanaKeyEntry* entry = FindKanaKey(caption);
    if (!entry) return;
    if (!m_typing.HasInputMethod()) {
        m_typing.Insert(caption);
        return;
    }
    if (!m_typing.IsOpen()) {
        m_typing.Open();
        // An input method that could not be opened is given up.
        if (!m_typing.HasInputMethod()) {
            GreyConversionWithoutInputMethod();
            m_typing.Insert(caption);
            return;
        }
    }
    // The mode is set before the keys are sent, so that they are read as the page's kind of kana.
    // The sentence mode is passed back unchanged.
    const uint32_t conversion = m_typing.ConversionMode();
    const uint32_t sentence = m_typing.SentenceMode();
    m_typing.SetConversionMode(KanaConversionMode(conversion, *entry, m_inputKind, m_kanaKind),
                               sentence);
    // The kana lock is switched only when it differs from what this key needs. Unlocked with an
    // entry that wants the lock, it is turned on, the keys are sent, and the same key turns it off
    // again, leaving the user's setting as it was.
    const bool toggleLock = m_typing.KanaLocked() != (entry->kanaLock != 0);
    if (toggleLock) m_typing.SendKey(kVkKana, false, false);
    // One caption may need several keystrokes; a zero ends the list.
    for (const uint8_t* vk = entry->keys; *vk; ++vk) m_typing.SendKey(*vk, entry->shift != 0, false);
    if (toggleLock) m_typing.SendKey(kVkKana, false, false);
}

void CSoftKeyboard::Draw(kelva::ui::CDC& dc) const {
    const kelva::ui::CFont* old = dc.SelectFont(m_font.get());
    for (const auto& group : m_groups) group->Draw(dc);
    // The font belongs to this object, so the context gets its earlier font back and does not keep
    // a pointer to this one.
    dc.SelectFont(old);
}

}  // namespace kelva::input
