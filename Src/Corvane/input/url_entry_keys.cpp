/*
 * Holds the dialog's key table, layout, scan order and history file handling as functions that
 * need no window. Table and rectangles are parallel lists joined by index, and the last three
 * indexes mean write, back and keyboard. LoadUrlHistory supplies the list that SaveUrlHistory
 * later merges with the new address through UrlHistoryFileText, both taking the same named mutex
 * for the file.
 */
#include "url_entry_keys.h"

#include <algorithm>

#include "foundation/app_folders.h"
#include "foundation/input_history.h"
#include "platform/file_io.h"
#include "platform/named_mutex.h"

namespace kelva::input {

namespace {

constexpr int kPartKeyWidth = 85;
constexpr int kPartKeyHeight = 43;
constexpr int kPartKeyLeft = 12;
constexpr int kPartKeyGap = 9;
constexpr int kPartRowGap = 3;
// These add up to the 18 address-part keys, and with the three command keys to kUrlKeyCount. A
// part key added to the table needs a place here and a higher count. A full row ends at 12 + 7 *
// 85 + 6 * 9 = 661.
constexpr int kPartRowLengths[] = {7, 7, 4};

}  // namespace

const std::vector<UrlKeyInfo>& UrlKeyTable() {
    // Built once and shared, so the returned reference stays valid for later calls.
    static const std::vector<UrlKeyInfo> keys{
        {"http://", "Button/URL/url_http.bmp", nullptr},
        {"www.", "Button/URL/url_www.bmp", nullptr},
        {".", "Button/URL/url_dot.bmp", nullptr},
        {"/", "Button/URL/url_slash.bmp", nullptr},
        {"~", "Button/URL/url_wavemark.bmp", nullptr},
        {".com", "Button/URL/url_com.bmp", nullptr},
        {".org", "Button/URL/url_org.bmp", nullptr},
        {".net", "Button/URL/url_net.bmp", nullptr},
        {".ac.jp", "Button/URL/url_acjp.bmp", nullptr},
        {".ad.jp", "Button/URL/url_adjp.bmp", nullptr},
        {".co.jp", "Button/URL/url_cojp.bmp", nullptr},
        {".ed.jp", "Button/URL/url_edjp.bmp", nullptr},
        {".go.jp", "Button/URL/url_gojp.bmp", nullptr},
        {".gr.jp", "Button/URL/url_grjp.bmp", nullptr},
        {".ne.jp", "Button/URL/url_nejp.bmp", nullptr},
        {".or.jp", "Button/URL/url_orjp.bmp", nullptr},
        {".html", "Button/URL/url_html.bmp", nullptr},
        {".htm", "Button/URL/url_htm.bmp", nullptr},
        {"書き込む", "Button/URL/url_kakikomu.bmp", "Button/URL/url_hi_kakikomu.bmp"},
        {"戻る", "Button/URL/url_modoru.bmp", "Button/URL/url_hi_modoru.bmp"},
        {"ｷｰﾎﾞｰﾄﾞ", "Button/URL/url_btn_keyboard.bmp", nullptr},
    };
    return keys;
}

std::vector<RECT> UrlKeyRects(int partsTop) {
    std::vector<RECT> rects;
    int top = partsTop;
    for (int length : kPartRowLengths) {
        int left = kPartKeyLeft;
        for (int i = 0; i < length; ++i) {
            rects.push_back(RECT{left, top, left + kPartKeyWidth, top + kPartKeyHeight});
            left += kPartKeyWidth + kPartKeyGap;
        }
        top += kPartKeyHeight + kPartRowGap;
    }
    // Write and back under where a fourth row would end, 30 pixels lower;
    // the keyboard key beside them, 6 pixels higher and taller, narrower.
    const RECT write{190, partsTop + 211, 190 + 125, partsTop + 211 + 43};
    // Whatever partsTop is, back spans x 369 to 494 and the keyboard key 594 to 670.
    const RECT back{write.right + 54, write.top, write.right + 54 + 125, write.bottom};
    const RECT keyboard{back.right + 100, back.top - 6, back.right + 100 + 76, back.bottom};
    rects.push_back(write);
    rects.push_back(back);
    rects.push_back(keyboard);
    return rects;
}

// Counted from the end: with 21 keys, 20 is the keyboard, 19 back and 18 write. Every other index,
// even one out of range, gives InsertPart, so callers must pass a valid one.
UrlKeyAction UrlKeyActionAt(int index, int count) {
    if (index == count - 1) return UrlKeyAction::Keyboard;
    if (index == count - 2) return UrlKeyAction::Back;
    if (index == count - 3) return UrlKeyAction::Write;
    return UrlKeyAction::InsertPart;
}

int NextUrlScanIndex(int current, int count, bool back) {
    if (count <= 0) return -1;
    if (current < 0 || current >= count) return back ? count - 1 : 0;
    // Adding count first keeps the left operand from going negative: from key 0 of 21, (0 + 21 -
    // 1) % 21 = 20, whereas -1 % 21 would be -1.
    return back ? (current + count - 1) % count : (current + 1) % count;
}

std::string OneLineAddress(std::string text) {
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

std::string UrlHistoryFileText(const std::string& url, const std::vector<std::string>& loaded) {
    std::string text = url + "\r\n";
    // The limit counts loaded entries before the duplicate is skipped, so a full history plus a
    // new address makes 101 lines. The next load cuts the last one off.
    const size_t n = std::min(loaded.size(), kUrlHistoryLimit);
    for (size_t i = 0; i < n; ++i)
        if (loaded[i] != url) text += loaded[i] + "\r\n";
    return text;
}

bool LoadUrlHistory(const std::string& path, std::vector<std::string>& history,
                    std::error_code& ec) {
    history.clear();
    ec.clear();
    // A file not yet written is a normal start, not an error, so this returns before the mutex is
    // taken.
    if (!platform::PathExists(path)) return true;
    platform::NamedMutex mutex(foundation::kInputUrlMutex);
    platform::NamedMutexLock lock(mutex);
    auto content = platform::ReadWholeFile(path, ec);
    if (!content) return false;
    history = foundation::ParseInputHistory(*content);
    if (history.size() > kUrlHistoryLimit) history.resize(kUrlHistoryLimit);
    return true;
}

bool SaveUrlHistory(const std::string& path, const std::string& url,
                    const std::vector<std::string>& loaded, std::error_code& ec) {
    bool saved;
    {
        platform::NamedMutex mutex(foundation::kInputUrlMutex);
        platform::NamedMutexLock lock(mutex);
        saved = platform::ReplaceFile(path, UrlHistoryFileText(url, loaded), ec);
    }
    // The block above has released the mutex by now. This call runs even after a failed
    // replacement, and the result returned is still that of the replacement.
    foundation::SetFileAccess(path, foundation::ProgramFolder());
    return saved;
}

}  // namespace kelva::input
