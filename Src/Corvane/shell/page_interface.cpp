/*
 * Carries out page operations by running small JavaScript bodies in a chosen frame's document and
 * checking what comes back. Each operation is looked up by name, joined to a common prelude that
 * walks the frame path, and sent through the caller given to the constructor; the answer is then
 * parsed strictly, and a wrong kind or form turns into null, false or a fallback number. Element
 * records are fetched in batches into a small cache that belongs to one document at a time. Focus
 * hooks also need the world script to have run in the frame beforehand.
 */
#include "shell/page_interface.h"

#include <cstdlib>

#include "web/web_view.h"

namespace kelva::shell {

namespace {

using web::ScriptValue;

// Finds the document of the path; every function below starts with it and
// answers null when there is none.
constexpr const char* kPrelude = R"JS(
const steps = path === "" ? [] : path.split(".").map(Number);
let win = window;
for (const i of steps) {
  let next = null;
  try { next = win.frames[i]; } catch (e) { return null; }
  if (!next) return null;
  win = next;
}
let doc = null;
try { doc = win.document; } catch (e) { return null; }
if (!doc || !doc.documentElement) return null;
const info = (el) => {
  if (!el || !el.tagName) return null;
  const tag = String(el.tagName).toUpperCase();
  const input = tag === "INPUT";
  const type = input ? String(el.type || "text").toLowerCase() : "";
  const ro = (input || tag === "TEXTAREA") && el.readOnly ? "1" : "0";
  const max = (input || tag === "TEXTAREA") && typeof el.maxLength === "number" &&
      el.maxLength >= 0 ? String(el.maxLength) : "-1";
  return tag + "\t" + type + "\t" + ro + "\t" + max;
};
const field = (el) => el && (el.tagName === "INPUT" || el.tagName === "TEXTAREA") ? el : null;
)JS";

// A body is the text placed after the prelude, so it can use win, doc, info and field.
struct Op {
    const char* name;
    const char* body;
};

// Arguments arrive as strings, hence the Number() calls and the comparison with "1". The value is
// read back after the input event, so a page handler that changes it makes setActiveValue answer
// false. The program's sheet is recognised by id and marker together, so a page element that
// merely has the same id is left alone; appending it again on each update puts it last in the
// head, while a linked sheet goes in first. elementHtml reports the full length even when the HTML
// is over the limit and left out.
const Op kOps[] = {
    {"document", R"JS(
const body = doc.body ? String(doc.body.tagName).toUpperCase() : "";
return [String(doc.readyState), String(doc.title), String(doc.URL), body].join("\u001f");
)JS"},
    {"frames", R"JS(return win.frames.length;)JS"},
    {"count", R"JS(return doc.all.length;)JS"},
    {"element", R"JS(return info(doc.all[Number(index)]);)JS"},
    {"elements", R"JS(
const all = doc.all, from = Number(index), end = Math.min(all.length, from + Number(count));
const out = [];
for (let i = from; i < end; ++i) out.push(info(all[i]) || "");
return out.join("\n");
)JS"},
    {"active", R"JS(return info(doc.activeElement);)JS"},
    {"activeValue",
     R"JS(const el = field(doc.activeElement); return el ? String(el.value) : null;)JS"},
    {"setActiveValue", R"JS(
const el = field(doc.activeElement);
if (!el) return false;
el.value = value;
el.dispatchEvent(new Event("input", {bubbles: true}));
return el.value === value;
)JS"},
    {"focusHook", R"JS(
const el = field(doc.all[Number(index)]);
if (!el) return false;
if (!win.__kelvaHooked) return false;
if (on === "1") win.__kelvaHooked.add(el); else win.__kelvaHooked.delete(el);
return true;
)JS"},
    {"programStyle", R"JS(
let sheet = doc.getElementById("kelva-program-style");
if (sheet && sheet.getAttribute("data-kelva") !== "1") sheet = null;
if (css === "") { if (sheet) sheet.remove(); return true; }
if (!sheet) {
  sheet = doc.createElement("style");
  sheet.id = "kelva-program-style";
  sheet.setAttribute("data-kelva", "1");
}
sheet.textContent = css;
(doc.head || doc.documentElement).appendChild(sheet);
return true;
)JS"},
    {"linkedStyle", R"JS(
if (!doc.body || String(doc.body.tagName).toUpperCase() !== "BODY") return false;
const link = doc.createElement("link");
link.rel = "stylesheet";
link.href = url;
const head = doc.head || doc.documentElement;
head.insertBefore(link, head.firstChild);
return true;
)JS"},
    {"focusWindow", R"JS(win.focus(); return true;)JS"},
    {"scrollBy", R"JS(win.scrollBy(Number(x), Number(y)); return true;)JS"},
    {"windowName", R"JS(return String(win.name);)JS"},
    {"bodyHtml", R"JS(return doc.body ? String(doc.body.innerHTML) : null;)JS"},
    {"setBodyHtml", R"JS(
if (!doc.body || String(doc.body.tagName).toUpperCase() !== "BODY") return false;
doc.body.innerHTML = html;
return true;
)JS"},
    {"setTitle", R"JS(doc.title = title; return true;)JS"},
    {"elementHtml", R"JS(
const el = doc.getElementById(id);
if (!el || !el.tagName) return null;
const html = String(el.innerHTML);
const fits = html.length <= Number(limit);
return [String(el.tagName).toUpperCase(), String(html.length), fits ? "1" : "0",
        fits ? html : ""].join("\u001f");
)JS"},
};

// Null for an unknown name; Run then gives a default value without calling the page.
const char* FindOp(const char* name) {
    for (const Op& op : kOps)
        if (std::string(op.name) == name) return op.body;
    return nullptr;
}

// Only a real Boolean counts: a number 1 or a string "true" is taken as failure.
bool IsTrue(const ScriptValue& v) {
    return v.kind == ScriptValue::Boolean && v.boolean;
}

// Empty parts are kept and there is always at least one part: "a,,b" split at a comma gives three,
// and an empty text gives one empty part. The field counts checked by the callers rely on this.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(sep, start);
        parts.push_back(
            text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

// An empty string passes, so callers that need text must test for that themselves.
bool AllOf(const std::string& s, bool (*ok)(char)) {
    for (char c : s)
        if (!ok(c)) return false;
    return true;
}

}  // namespace

// The text contains return statements, so it must be run as the start of a function body and not
// as a bare script.
const char* DocumentPrelude() {
    return kPrelude;
}

// The form the prelude splits at the dots; an empty path gives an empty text, which the prelude
// takes as the top window.
std::string DocPathText(const DocPath& path) {
    std::string text;
    for (size_t i = 0; i < path.size(); ++i) {
        if (i) text += '.';
        text += std::to_string(path[i]);
    }
    return text;
}

// The record must have exactly four fields: "INPUT\ttext\t0\t20" gives an INPUT of type text,
// writable, with a maximum length of 20. The type may be empty, as for a DIV, but the tag may not.
// A tag with a character outside the allowed set, an underscore for instance, makes the whole
// record null.
std::optional<ElementInfo> ParseElementInfo(const std::string& text) {
    std::vector<std::string> f = Split(text, '\t');
    if (f.size() != 4 || f[0].empty() || f[0].size() > 64 || f[1].size() > 64) return std::nullopt;
    if (!AllOf(f[0], [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == ':';
        }))
        return std::nullopt;
    if (!AllOf(f[1], [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; }))
        return std::nullopt;
    if (f[2] != "0" && f[2] != "1") return std::nullopt;
    // Ten characters are enough for 2147483647, the largest length accepted.
    if (f[3].empty() || f[3].size() > 10) return std::nullopt;
    char* end = nullptr;
    long max = std::strtol(f[3].c_str(), &end, 10);
    // A character left over after the number, as in "12x" or a lone "-", fails here; -1 is allowed
    // and means no maximum.
    if (*end != '\0' || max < -1 || max > 0x7fffffff) return std::nullopt;
    return ElementInfo{f[0], f[1], f[2] == "1", static_cast<int>(max)};
}

std::optional<int> ParseCount(const ScriptValue& value, int limit) {
    if (value.kind != ScriptValue::Number) return std::nullopt;
    double n = value.number;
    // Written as !(n >= 0) so that NaN fails too. The limit is tested before the cast, so a huge
    // number never reaches the conversion to int; a fraction such as 2.5 differs from its
    // truncated value 2 and is refused.
    if (!(n >= 0) || n > limit || n != static_cast<double>(static_cast<int>(n)))
        return std::nullopt;
    return static_cast<int>(n);
}

// args is taken by value because the path is added to it here, replacing any entry of that name. A
// bulk call uses the ordinary caller when no bulk caller was given.
ScriptValue CScriptPage::Run(const char* op, const DocPath& doc,
                             std::map<std::string, std::string> args, bool bulk) {
    const char* body = FindOp(op);
    const ScriptCaller& call = bulk && m_bulk ? m_bulk : m_call;
    if (!body || !call) return {};
    args["path"] = DocPathText(doc);
    return call(std::string(kPrelude) + body, args);
}

std::optional<DocInfo> CScriptPage::GetDocument(const DocPath& doc) {
    ScriptValue v = Run("document", doc);
    if (!v.IsString()) return std::nullopt;
    std::vector<std::string> f = Split(v.text, '\x1f');
    // A title or address that itself holds the separator gives more than four parts, and the
    // document then counts as not there.
    if (f.size() != 4) return std::nullopt;
    return DocInfo{f[0], f[1], f[2], f[3]};
}

int CScriptPage::GetFrameCount(const DocPath& doc) {
    // -1 keeps a failed question apart from a document without frames, which gives 0.
    return ParseCount(Run("frames", doc), 10000).value_or(-1);
}

int CScriptPage::GetElementCount(const DocPath& doc) {
    // Dropping the cache makes a walk that starts with the count read fresh records. Otherwise the
    // cache is replaced only when GetElement misses it. A failed count gives 0, so the walk simply
    // does nothing.
    m_cache.clear();
    return ParseCount(Run("count", doc), 10000000).value_or(0);
}

std::optional<ElementInfo> CScriptPage::GetElement(const DocPath& doc, int index) {
    // A walk asks for the elements in order: they come in batches, one call
    // into the page for each.
    if (index < 0) return std::nullopt;
    std::string key = DocPathText(doc);
    // For an index below m_cacheFrom the cast wraps to a huge value, but the test below catches
    // that case by itself.
    size_t at = static_cast<size_t>(index - m_cacheFrom);
    // With elements 0 to 255 cached, index 256 gives at = 256, which is past the end, and a new
    // batch starts there. Before the first fetch the empty cache forces a miss, although the empty
    // m_cacheDoc equals the key of the top document.
    if (m_cacheDoc != key || index < m_cacheFrom || at >= m_cache.size()) {
        m_cache.clear();
        m_cacheDoc = key;
        m_cacheFrom = index;
        at = 0;
        ScriptValue v = Run("elements", doc,
                            {{"index", std::to_string(index)}, {"count", std::to_string(kBatch)}});
        // An empty text is what the page answers for an index at or past the end.
        if (!v.IsString() || v.text.empty()) return std::nullopt;
        // A record that is empty or fails its check still takes a place as null; without it, later
        // elements would move to the wrong index.
        for (const std::string& record : Split(v.text, '\n'))
            m_cache.push_back(record.empty() ? std::nullopt : ParseElementInfo(record));
        // More records than were asked for means the answer cannot be trusted to line up, so the
        // whole batch is dropped.
        if (m_cache.size() > static_cast<size_t>(kBatch)) m_cache.clear();
        if (m_cache.empty()) return std::nullopt;
    }
    // After a fetch at is 0, the element just asked for.
    return m_cache[at];
}

std::optional<ElementInfo> CScriptPage::GetActiveElement(const DocPath& doc) {
    ScriptValue v = Run("active", doc);
    return v.IsString() ? ParseElementInfo(v.text) : std::nullopt;
}

// Null means that no INPUT or TEXTAREA has the focus or that the call failed; an empty field gives
// an empty string.
std::optional<std::string> CScriptPage::GetActiveValue(const DocPath& doc) {
    ScriptValue v = Run("activeValue", doc);
    if (!v.IsString()) return std::nullopt;
    return v.text;
}

bool CScriptPage::SetActiveValue(const DocPath& doc, const std::string& value) {
    return IsTrue(Run("setActiveValue", doc, {{"value", value}}));
}

// The index is the position in doc.all, the same numbering GetElement uses. False also when the
// world script has not set up the frame's set of hooked fields.
bool CScriptPage::SetFocusHook(const DocPath& doc, int index, bool on) {
    return IsTrue(
        Run("focusHook", doc, {{"index", std::to_string(index)}, {"on", on ? "1" : "0"}}));
}

bool CScriptPage::SetProgramStyleSheet(const DocPath& doc, const std::string& css) {
    return IsTrue(Run("programStyle", doc, {{"css", css}}));
}

bool CScriptPage::AddLinkedStyleSheet(const DocPath& doc, const std::string& url) {
    return IsTrue(Run("linkedStyle", doc, {{"url", url}}));
}

bool CScriptPage::FocusWindow(const DocPath& doc) {
    return IsTrue(Run("focusWindow", doc));
}

bool CScriptPage::ScrollBy(const DocPath& doc, int x, int y) {
    return IsTrue(Run("scrollBy", doc, {{"x", std::to_string(x)}, {"y", std::to_string(y)}}));
}

std::optional<std::string> CScriptPage::GetWindowName(const DocPath& doc) {
    ScriptValue v = Run("windowName", doc);
    if (!v.IsString()) return std::nullopt;
    return v.text;
}

std::optional<std::string> CScriptPage::GetBodyHtml(const DocPath& doc) {
    // Sent as bulk because the answer holds the whole body; SetBodyHtml does the same for the text
    // it sends.
    ScriptValue v = Run("bodyHtml", doc, {}, true);
    if (!v.IsString()) return std::nullopt;
    return v.text;
}

bool CScriptPage::SetBodyHtml(const DocPath& doc, const std::string& html) {
    return IsTrue(Run("setBodyHtml", doc, {{"html", html}}, true));
}

bool CScriptPage::SetTitle(const DocPath& doc, const std::string& title) {
    return IsTrue(Run("setTitle", doc, {{"title", title}}));
}

std::optional<ElementHtml> CScriptPage::GetElementHtmlById(const DocPath& doc,
                                                           const std::string& id, size_t limit) {
    ScriptValue v = Run("elementHtml", doc, {{"id", id}, {"limit", std::to_string(limit)}});
    if (!v.IsString()) return std::nullopt;
    // The HTML is last: only the first three separators count.
    size_t a = v.text.find('\x1f');
    // A missing separator is passed along as npos, so one test of c covers all three. For "DIV",
    // "5", "1" and "hello" the separators are at 3, 5 and 7: the length is the one character at 4,
    // the flag the one at 6, and the HTML starts at 8.
    size_t b = a == std::string::npos ? a : v.text.find('\x1f', a + 1);
    size_t c = b == std::string::npos ? b : v.text.find('\x1f', b + 1);
    if (c == std::string::npos) return std::nullopt;
    ElementHtml element;
    element.tag = v.text.substr(0, a);
    const std::string length = v.text.substr(a + 1, b - a - 1);
    const std::string fits = v.text.substr(b + 1, c - b - 1);
    // These checks come before the conversion, so stoul never gets an empty or non-numeric text.
    if (element.tag.empty() || element.tag.size() > 64 || length.empty() || length.size() > 10 ||
        !AllOf(length, [](char ch) { return ch >= '0' && ch <= '9'; }) ||
        (fits != "0" && fits != "1"))
        return std::nullopt;
    element.length = std::stoul(length);
    // Over the limit, html stays unset, which differs from an element whose HTML is an empty
    // string.
    if (fits == "1") element.html = v.text.substr(c + 1);
    return element;
}

// The set is weak, so a hook does not keep a removed field alive. The listener runs in the capture
// phase, ahead of handlers on the field itself that might stop the event. A failing post is
// swallowed, so a missing channel raises no script error.
const char* CScriptPage::WorldScript() {
    // Each frame keeps its own set of hooked fields; a focus of one of
    // them posts a bare notice (the view asks the drill what it holds).
    return R"JS(
window.__kelvaHooked = new WeakSet();
document.addEventListener("focusin", (e) => {
  if (window.__kelvaHooked.has(e.target)) {
    try { window.webkit.messageHandlers.kelvaFocus.postMessage(1); } catch (err) {}
  }
}, true);
)JS";
}

}  // namespace kelva::shell
