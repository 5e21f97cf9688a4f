/*
 * Every public field operation runs the same walk: it stores its mode and inputs in members, calls
 * Run, and collects the answer from m_result and m_text. Documents are addressed by a path of
 * frame indexes, the empty path being the top one. Reading and writing happen as a document
 * begins, while hooking happens at each element. A visit's false travels up through DrillFrame and
 * Drill, so reads and writes use it to stop at their first success.
 */
#include "shell/html_drill.h"

#include <algorithm>

#include "foundation/logs.h"

namespace kelva::shell {

bool CHtmlDrill::SetRecurse(bool on) {
    bool old = m_recurse;
    m_recurse = on;
    return old;
}

// The empty path asks for the top document. The end hook runs only if no visit stopped the walk,
// so a subclass cannot rely on OnEndDrill for cleanup.
bool CHtmlDrill::Drill(IPageInterface* page) {
    if (!page) return false;
    if (!OnBeginDrill(*page)) return false;
    DocPath top;
    if (!page->GetDocument(top)) return false;
    if (!DrillDocument(*page, top)) return false;
    if (!DrillFrame(*page, top)) return false;
    return OnEndDrill(*page);
}

bool CHtmlDrill::DrillDocument(IPageInterface& page, const DocPath& doc) {
    if (!OnBeginDocument(page, doc)) return false;
    // Only the element loop depends on m_recurse; frames are walked either way. Reads and writes
    // switch it off because they need just the active element of each document.
    if (m_recurse) {
        int count = page.GetElementCount(doc);
        for (int i = 0; i < count; ++i) {
            std::optional<ElementInfo> info = page.GetElement(doc, i);
            // An element that cannot be fetched is passed over, but i still advances, so later
            // elements keep the index that the page knows them by.
            if (!info) continue;
            if (!OnElement(page, doc, i, *info)) return false;
        }
    }
    return OnEndDocument(page, doc);
}

bool CHtmlDrill::DrillFrame(IPageInterface& page, const DocPath& doc) {
    if (!OnBeginFrames(page, doc)) return false;
    int count = page.GetFrameCount(doc);
    // A negative count means the count could not be had. It is treated as no frames, so
    // OnEndFrames still runs and the walk goes on.
    if (count < 0) {
        foundation::TraceLog("NO FRAME LENGTH\n");
        count = 0;
    }
    for (int i = 0; i < count; ++i) {
        // A child's path is its parent's path plus its own index: in document {1}, frame 2 becomes
        // {1, 2}.
        DocPath frame = doc;
        frame.push_back(i);
        if (!page.GetDocument(frame)) {
            foundation::TraceLog("CHtmlDrill::DrillFrame - NO IHTMLDocument2\n");
            // Skipping the frame also skips everything nested in it, since DrillFrame is not
            // called for its path.
            continue;
        }
        if (!DrillDocument(page, frame)) return false;
        if (!DrillFrame(page, frame)) return false;
    }
    return OnEndFrames(page, doc);
}

bool CHtmlDrill::AddStyleSheet(IPageInterface* page, const std::string& url) {
    return page && page->AddLinkedStyleSheet({}, url);
}

bool CHtmlDrill::FocusWindow(IPageInterface* page) {
    return page && page->FocusWindow({});
}

bool CHtmlDrill::ScrollBy(IPageInterface* page, int x, int y) {
    return page && page->ScrollBy({}, x, y);
}

std::string CHtmlDrill::GetWindowName(IPageInterface* page) {
    if (!page) return {};
    // A window without a name and a failed query both come back as an empty string.
    return page->GetWindowName({}).value_or(std::string());
}

// "ab\r\ncd" becomes "ab". A text that starts with a line break becomes empty and still counts as
// cut.
bool CutAtLineBreak(std::string& text) {
    size_t pos = text.find_first_of("\r\n");
    if (pos == std::string::npos) return false;
    text.erase(pos);
    return true;
}

namespace {

// Length of the UTF-8 sequence starting with c (1 for a stray byte).
size_t SeqLength(unsigned char c) {
    if (c >= 0xF0) return 4;
    if (c >= 0xE0) return 3;
    if (c >= 0xC0) return 2;
    return 1;
}

}  // namespace

// A four-byte sequence lies outside the basic plane and takes a surrogate pair, hence two units;
// anything shorter counts as one. A one-byte, a three-byte and a four-byte character together are
// 8 bytes but 4 units.
size_t Utf16Length(const std::string& utf8) {
    size_t units = 0;
    for (size_t i = 0; i < utf8.size();) {
        size_t n = SeqLength(static_cast<unsigned char>(utf8[i]));
        units += n == 4 ? 2 : 1;
        i += n;
    }
    return units;
}

std::string FirstUtf16Units(const std::string& utf8, size_t units) {
    size_t i = 0, used = 0;
    while (i < utf8.size()) {
        size_t n = SeqLength(static_cast<unsigned char>(utf8[i]));
        size_t u = n == 4 ? 2 : 1;
        // With units 2, a one-byte character followed by a four-byte one gives 1, then 1 + 2 > 2,
        // so only the first is kept and no pair is split.
        if (used + u > units) break;
        used += u;
        i = std::min(utf8.size(), i + n);
    }
    return utf8.substr(0, i);
}

bool CHtmlElementDrill::IsTextType(const std::string& type) {
    return type == "text" || type == "search" || type == "email" || type == "url" || type == "tel";
}

// Drill's return value is ignored on purpose: finding the field ends the walk with false. Success
// is read from m_result, which must be reset before each walk.
bool CHtmlElementDrill::Run(IPageInterface* page, Mode mode) {
    m_mode = mode;
    m_result = false;
    Drill(page);
    return m_result;
}

bool CHtmlElementDrill::GetFocusedText(IPageInterface* page, std::string& text) {
    SetRecurse(false);
    m_text.clear();
    bool ok = Run(page, kReadText);
    text = ok ? m_text : std::string();
    return ok;
}

bool CHtmlElementDrill::GetFocusedPassword(IPageInterface* page, std::string& text) {
    SetRecurse(false);
    m_text.clear();
    bool ok = Run(page, kReadPassword);
    text = ok ? m_text : std::string();
    return ok;
}

bool CHtmlElementDrill::WriteFocusedText(IPageInterface* page, const std::string& text) {
    SetRecurse(false);
    m_text = text;
    return Run(page, kWriteText);
}

bool CHtmlElementDrill::AttachFocusHandler(IPageInterface* page, bool on) {
    // Every element of every document is visited.
    SetRecurse(true);
    m_hookOn = on;
    return Run(page, kAttachFocus);
}

// Returning true lets the walk go on to the next document; false, given once m_result is set, ends
// it so that later frames are not touched.
bool CHtmlElementDrill::OnBeginDocument(IPageInterface& page, const DocPath& doc) {
    if (m_mode == kAttachFocus) return true;
    std::optional<ElementInfo> el = page.GetActiveElement(doc);
    if (!el || el->readOnly) return true;
    bool input = el->tag == "INPUT";
    bool area = el->tag == "TEXTAREA";
    switch (m_mode) {
        case kReadText:
            if ((input && IsTextType(el->type)) || area) {
                std::optional<std::string> value = page.GetActiveValue(doc);
                if (value) {
                    m_text = *value;
                    m_result = true;
                }
            }
            break;
        case kReadPassword:
            if (input && el->type == "password") {
                std::optional<std::string> value = page.GetActiveValue(doc);
                if (value) {
                    m_text = *value;
                    m_result = true;
                }
            }
            break;
        case kWriteText:
            if (input && (IsTextType(el->type) || el->type == "password")) {
                // The cut is made on a copy: if the page refuses the value, the walk continues and
                // a later document still needs the whole m_text.
                std::string text = m_text;
                CutAtLineBreak(text);
                // No maximum length (the page set none) limits nothing.
                size_t n = Utf16Length(text);
                if (el->maxLength >= 0) n = std::min(n, static_cast<size_t>(el->maxLength));
                // With "abc\ndef" and a maximum of 2, the text is cut to "abc", n is 2 and "ab" is
                // written. When n is 0 nothing is written and the walk goes on.
                if (n > 0 && page.SetActiveValue(doc, FirstUtf16Units(text, n))) m_result = true;
            } else if (area) {
                if (page.SetActiveValue(doc, m_text)) m_result = true;
            }
            break;
        default:
            break;
    }
    return !m_result;
}

// It returns true even after a success, because all qualifying fields must be reached; m_result
// only records that at least one call succeeded.
bool CHtmlElementDrill::OnElement(IPageInterface& page, const DocPath& doc, int index,
                                  const ElementInfo& info) {
    if (m_mode != kAttachFocus || info.readOnly) return true;
    bool qualifies = (info.tag == "INPUT" && (IsTextType(info.type) || info.type == "password")) ||
                     info.tag == "TEXTAREA";
    if (qualifies && page.SetFocusHook(doc, index, m_hookOn)) m_result = true;
    return true;
}

}  // namespace kelva::shell
