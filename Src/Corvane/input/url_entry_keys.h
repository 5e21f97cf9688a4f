// The rules of the URL entry dialog without windows: its picture keys and
// their places, how the scan mark moves over them, what a key does, and the
// address history file "InputURL.dat" as the dialog reads and writes it.
#pragma once

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/win_types.h"

namespace kelva::input {

inline constexpr UINT IDD_URL_ENTRY = 2004;
inline constexpr UINT IDC_URL_COMBO = 2174;
// At most this many history entries are read and kept.
inline constexpr size_t kUrlHistoryLimit = 100;
// The message "ＵＲＬを入力して下さい。" of a write with no address.
inline constexpr const char* kEnterUrlText = "ＵＲＬを入力して下さい。";

struct UrlKeyInfo {
    const char* caption;         // the text the key inserts, or its label
    const char* bitmap;          // relative to the picture folder
    const char* hiraganaBitmap;  // when the caption is shown converted (or null)
};

// The 18 address-part keys row by row, then the write, back and keyboard
// keys (the last three are known by their place).
const std::vector<UrlKeyInfo>& UrlKeyTable();
inline constexpr int kUrlKeyCount = 21;

// Each key's rectangle in client pixels, the parts area starting at partsTop.
std::vector<RECT> UrlKeyRects(int partsTop);

enum class UrlKeyAction { InsertPart, Write, Back, Keyboard };
UrlKeyAction UrlKeyActionAt(int index, int count);

// Where Tab (back: Shift+Tab) moves the scan mark from current (-1: no
// key marked) over count keys, wrapping round.
int NextUrlScanIndex(int current, int count, bool back);

// Text from the software keyboard as one address: every CR and LF removed.
std::string OneLineAddress(std::string text);

// The history file for an entered address: the address first, then every
// loaded entry (at most kUrlHistoryLimit) that differs from it byte for
// byte, one a line ending in CR LF.
std::string UrlHistoryFileText(const std::string& url, const std::vector<std::string>& loaded);

// Reads the history file under its mutex: at most kUrlHistoryLimit lines.
// A missing file gives none and true; a file that cannot be read false
// with ec set.
bool LoadUrlHistory(const std::string& path, std::vector<std::string>& history,
                    std::error_code& ec);
// Replaces the history file as one step under its mutex.
bool SaveUrlHistory(const std::string& path, const std::string& url,
                    const std::vector<std::string>& loaded, std::error_code& ec);

}  // namespace kelva::input
