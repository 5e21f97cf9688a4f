// The page interface: the few document, frame, element and style-sheet
// operations the browser view and the DOM drill need of a page, behind one
// narrow interface. The program's page (CScriptPage) carries each one out
// with a small function run in the page's document in the program's own
// script world, and checks every answer: an answer of the wrong kind or
// form counts as "not there", so a page can make an operation fail but
// never feed the program a value it did not ask for. Strings are UTF-8.
// GUI thread only.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelva::web {
struct ScriptValue;
}

namespace kelva::shell {

// A document: the frame indexes from the top document down (empty: the
// top document itself).
using DocPath = std::vector<int>;
std::string DocPathText(const DocPath& path);  // "0.2"

struct DocInfo {
    std::string readyState;  // "loading", "interactive", "complete"
    std::string title;
    std::string url;
    std::string bodyTag;  // upper case: "BODY", "FRAMESET", or empty
};

// An element found by its id: its tag (upper case), the length of its
// inner HTML in UTF-16 units, and that HTML when it was within the limit
// asked for.
struct ElementHtml {
    std::string tag;
    size_t length = 0;
    std::optional<std::string> html;
};

struct ElementInfo {
    std::string tag;   // upper case
    std::string type;  // INPUT type, lower case; empty for other tags
    bool readOnly = false;
    int maxLength = -1;  // -1 when there is none
};

class IPageInterface {
  public:
    virtual ~IPageInterface() = default;
    // Null when the document cannot be had (none, or another origin's).
    virtual std::optional<DocInfo> GetDocument(const DocPath& doc) = 0;
    // The number of frames of the document's window; -1 when unknown.
    virtual int GetFrameCount(const DocPath& doc) = 0;
    // The elements of the document in document order.
    virtual int GetElementCount(const DocPath& doc) = 0;
    virtual std::optional<ElementInfo> GetElement(const DocPath& doc, int index) = 0;
    // The document's focused element, its value, and a new value for it.
    virtual std::optional<ElementInfo> GetActiveElement(const DocPath& doc) = 0;
    virtual std::optional<std::string> GetActiveValue(const DocPath& doc) = 0;
    virtual bool SetActiveValue(const DocPath& doc, const std::string& value) = 0;
    // Hooks (or unhooks) the focus of element index: its focus then
    // reaches the view as a focus notice.
    virtual bool SetFocusHook(const DocPath& doc, int index, bool on) = 0;
    // The program's own style sheet in the document (replaced on each
    // call; marked as the program's, without a title, so the page's own
    // preferred sheets stay as they are). Empty text removes it.
    virtual bool SetProgramStyleSheet(const DocPath& doc, const std::string& css) = 0;
    // A linked style sheet first in the document; only for a document
    // whose body is a BODY.
    virtual bool AddLinkedStyleSheet(const DocPath& doc, const std::string& url) = 0;
    virtual bool FocusWindow(const DocPath& doc) = 0;
    virtual bool ScrollBy(const DocPath& doc, int x, int y) = 0;
    virtual std::optional<std::string> GetWindowName(const DocPath& doc) = 0;
    // The body's inner HTML, and a new one (true when it was written).
    virtual std::optional<std::string> GetBodyHtml(const DocPath&) { return std::nullopt; }
    virtual bool SetBodyHtml(const DocPath&, const std::string&) { return false; }
    virtual bool SetTitle(const DocPath&, const std::string&) { return false; }
    virtual std::optional<ElementHtml> GetElementHtmlById(const DocPath&, const std::string&,
                                                          size_t /*limit*/) {
        return std::nullopt;
    }
};

// Runs a function body in the page with named string arguments.
using ScriptCaller = std::function<web::ScriptValue(
    const std::string& body, const std::map<std::string, std::string>& args)>;

class CScriptPage : public IPageInterface {
  public:
    // bulk, where given, runs the calls that move a whole body of HTML,
    // which may take far longer than a question about one element.
    explicit CScriptPage(ScriptCaller caller, ScriptCaller bulk = {})
        : m_call(std::move(caller)), m_bulk(std::move(bulk)) {}

    std::optional<DocInfo> GetDocument(const DocPath& doc) override;
    int GetFrameCount(const DocPath& doc) override;
    int GetElementCount(const DocPath& doc) override;
    std::optional<ElementInfo> GetElement(const DocPath& doc, int index) override;
    std::optional<ElementInfo> GetActiveElement(const DocPath& doc) override;
    std::optional<std::string> GetActiveValue(const DocPath& doc) override;
    bool SetActiveValue(const DocPath& doc, const std::string& value) override;
    bool SetFocusHook(const DocPath& doc, int index, bool on) override;
    bool SetProgramStyleSheet(const DocPath& doc, const std::string& css) override;
    bool AddLinkedStyleSheet(const DocPath& doc, const std::string& url) override;
    bool FocusWindow(const DocPath& doc) override;
    bool ScrollBy(const DocPath& doc, int x, int y) override;
    std::optional<std::string> GetWindowName(const DocPath& doc) override;
    std::optional<std::string> GetBodyHtml(const DocPath& doc) override;
    bool SetBodyHtml(const DocPath& doc, const std::string& html) override;
    bool SetTitle(const DocPath& doc, const std::string& title) override;
    std::optional<ElementHtml> GetElementHtmlById(const DocPath& doc, const std::string& id,
                                                  size_t limit) override;

    // The script of the program's world that every frame runs at its
    // start: the focus notices of hooked fields go to channel "kelvaFocus".
    static const char* WorldScript();
    static constexpr const char* kFocusChannel = "kelvaFocus";

  private:
    static constexpr int kBatch = 256;  // element records fetched at once
    web::ScriptValue Run(const char* op, const DocPath& doc,
                         std::map<std::string, std::string> args = {}, bool bulk = false);
    ScriptCaller m_call;
    ScriptCaller m_bulk;
    std::string m_cacheDoc;
    int m_cacheFrom = 0;
    std::vector<std::optional<ElementInfo>> m_cache;
};

// The script text that finds the document of the parameter path (win and
// doc for what follows it, or an answer of null when there is none); the
// start of every function the program runs in a document.
const char* DocumentPrelude();

// Checks of the answers, shared with the tests: the element record
// "TAG\ttype\tR\tmaxLength", an integer answer.
std::optional<ElementInfo> ParseElementInfo(const std::string& text);
std::optional<int> ParseCount(const web::ScriptValue& value, int limit);

}  // namespace kelva::shell
