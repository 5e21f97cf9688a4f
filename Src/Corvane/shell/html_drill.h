// CHtmlDrill: the visitor that walks a page through the page interface:
// the top document and its elements in document order, then the documents
// of its frames, depth first. Subclasses override the visits; a visit that
// returns false ends the whole walk. Failures of single operations are
// never shown to the user: a frame that cannot be had is written to the
// trace log and skipped. CHtmlElementDrill reads and writes the focused
// text field and hooks the focus of every text field. GUI thread only.
#pragma once

#include <string>

#include "shell/page_interface.h"

namespace kelva::shell {

class CHtmlDrill {
  public:
    CHtmlDrill() = default;
    virtual ~CHtmlDrill() = default;

    // Walks the page. False when a visit ended it, or there is no page or
    // top document.
    bool Drill(IPageInterface* page);
    bool DrillDocument(IPageInterface& page, const DocPath& doc);
    bool DrillFrame(IPageInterface& page, const DocPath& doc);
    // Elements are visited only while recursing; returns the old value.
    bool SetRecurse(bool on);

    // Document helpers (the top document of the page).
    static bool AddStyleSheet(IPageInterface* page, const std::string& url);
    static bool FocusWindow(IPageInterface* page);
    static bool ScrollBy(IPageInterface* page, int x, int y);
    static std::string GetWindowName(IPageInterface* page);

  protected:
    virtual bool OnBeginDrill(IPageInterface&) { return true; }
    virtual bool OnEndDrill(IPageInterface&) { return true; }
    virtual bool OnElement(IPageInterface&, const DocPath&, int /*index*/, const ElementInfo&) {
        return true;
    }
    virtual bool OnBeginDocument(IPageInterface&, const DocPath&) { return true; }
    virtual bool OnEndDocument(IPageInterface&, const DocPath&) { return true; }
    virtual bool OnBeginFrames(IPageInterface&, const DocPath&) { return true; }
    virtual bool OnEndFrames(IPageInterface&, const DocPath&) { return true; }

  private:
    bool m_recurse = true;
};

// Cuts text before its first CR or LF; true when it cut.
bool CutAtLineBreak(std::string& text);
// The first units UTF-16 units of UTF-8 text (a character that would be
// split is left out whole).
std::string FirstUtf16Units(const std::string& utf8, size_t units);
size_t Utf16Length(const std::string& utf8);

class CHtmlElementDrill : public CHtmlDrill {
  public:
    enum Mode { kWriteText = 4, kReadText = 5, kAttachFocus = 7, kReadPassword = 8 };

    // The focused text field's (or password field's) value, searched in the
    // top document and then in each frame; false when no field has the
    // focus.
    bool GetFocusedText(IPageInterface* page, std::string& text);
    bool GetFocusedPassword(IPageInterface* page, std::string& text);
    // Writes into the focused field: a text input gets the text up to its
    // first line break and within its maximum length (an empty text
    // changes nothing); a text area gets the whole text.
    bool WriteFocusedText(IPageInterface* page, const std::string& text);
    // Hooks (or with on false unhooks) the focus of every writable text
    // field of every document; true when one was hooked.
    bool AttachFocusHandler(IPageInterface* page, bool on);

    // Text-like input types (a search, e-mail, address or telephone field
    // is written like a text field).
    static bool IsTextType(const std::string& type);

  protected:
    bool OnElement(IPageInterface& page, const DocPath& doc, int index,
                   const ElementInfo& info) override;
    bool OnBeginDocument(IPageInterface& page, const DocPath& doc) override;

  private:
    bool Run(IPageInterface* page, Mode mode);
    Mode m_mode = kReadText;
    bool m_result = false;
    bool m_hookOn = true;
    std::string m_text;
};

}  // namespace kelva::shell
