// The functions the reading cursor runs in a document of the page. They
// follow the document prelude of the page interface (win, doc). Every text
// that comes from the program (marks, labels) arrives as an argument and
// every text of the page is handled as data: nothing is ever turned into
// script. The sources are ASCII; the program's Japanese labels arrive as
// arguments in UTF-8.
#include "shell/reading_cursor_script.h"

namespace kelva::shell {

namespace {

// The page's readable content as a sequence of characters in document
// order: each character of rendered text (a run of white space is one
// blank), and each line break, image, form field and text area as one
// character of its own. Text that is not rendered is not in the sequence.
constexpr const char* kCharacters = R"JS(
const root = doc.body;
const sel = doc.getSelection ? doc.getSelection() : null;
const upper = (el) => String((el && el.tagName) || "").toUpperCase();
const SKIP = new Set(["SCRIPT", "STYLE", "NOSCRIPT", "TEMPLATE", "HEAD", "TITLE", "SELECT",
  "DATALIST", "IFRAME", "FRAME", "FRAMESET", "OBJECT", "EMBED", "CANVAS", "VIDEO", "AUDIO",
  "DESC", "MAP"]);
const WS = /[ \t\n\r\f\u00a0]/;
const cleanText = (s) => String(s == null ? "" : s).replace(/[\u0000-\u001f\u007f]/g, " ");
const cache = new Map();
const elInfo = (el) => {
  let r = cache.get(el);
  if (r) return r;
  const tag = upper(el);
  const up = el.parentElement ? elInfo(el.parentElement) : null;
  let cs = null;
  try { cs = win.getComputedStyle(el); } catch (e) {}
  const display = cs ? String(cs.display) : "none";
  const displayed = (!up || up.displayed) && !SKIP.has(tag) && display !== "none";
  let shown = displayed && !!cs && cs.visibility === "visible";
  if (shown && typeof el.checkVisibility === "function") {
    try { shown = el.checkVisibility({checkVisibilityCSS: true}); } catch (e) {}
  }
  const href = tag === "A" ? el.getAttribute("href") : null;
  const inline = display.startsWith("inline") || display.startsWith("ruby") ||
      display === "contents";
  r = {
    tag, displayed, shown,
    link: href ? el : (up ? up.link : null),
    ruby: tag === "RT" || tag === "RP" ? tag : (up ? up.ruby : null),
    block: inline && up ? up.block : el,
  };
  cache.set(el, r);
  return r;
};
const escapeHtml = (s) => s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
const objectChar = (el, kind, html) => {
  const ei = elInfo(el);
  return {kind, el, ei, link: ei.link, ruby: ei.ruby, block: ei.block, html, text: "",
          sNode: el.parentNode, sOff: Array.prototype.indexOf.call(el.parentNode.childNodes, el),
          get eNode() { return this.sNode; }, get eOff() { return this.sOff + 1; }};
};
function* textChars(t, from) {
  const pe = t.parentElement;
  if (!pe) return;
  const ei = elInfo(pe);
  if (!ei.shown) return;
  const s = t.data;
  let i = from;
  while (i < s.length) {
    if (WS.test(s[i])) {
      let j = i;
      while (j < s.length && WS.test(s[j])) ++j;
      yield {kind: "text", el: pe, ei, link: ei.link, ruby: ei.ruby, block: ei.block,
             text: " ", html: " ", sNode: t, sOff: i, eNode: t, eOff: j};
      i = j;
      continue;
    }
    const cp = s.codePointAt(i);
    const len = cp > 0xffff ? 2 : 1;
    const ch = cleanText(s.substr(i, len));
    yield {kind: "text", el: pe, ei, link: ei.link, ruby: ei.ruby, block: ei.block,
           text: ch, html: escapeHtml(ch), sNode: t, sOff: i, eNode: t, eOff: i + len};
    i += len;
  }
}
const nextNode = (n, descend) => {
  if (descend && n.firstChild) return n.firstChild;
  while (n && n !== root) {
    if (n.nextSibling) return n.nextSibling;
    n = n.parentNode;
  }
  return null;
};
// The characters from the boundary point (node, offset) on.
function* charsFrom(node, offset) {
  if (!root) return;
  let n = null, off = 0;
  if (node === root || root.contains(node)) {
    if (node.nodeType === 3) { n = node; off = offset; }
    else if (offset < node.childNodes.length) n = node.childNodes[offset];
    else n = node === root ? null : nextNode(node, false);
  } else if (node.compareDocumentPosition(root) & 4) {
    n = root.firstChild;  // a point before the body
  }
  while (n) {
    let descend = false;
    if (n.nodeType === 3) {
      yield* textChars(n, off);
    } else if (n.nodeType === 1) {
      const ei = elInfo(n);
      if (ei.displayed) {
        const tag = ei.tag;
        if (tag === "IMG") {
          if (ei.shown) {
            const c = objectChar(n, "img", "<IMG>");
            c.text = cleanText(n.getAttribute("alt")).trim();
            yield c;
          }
        } else if (tag === "INPUT") {
          if (ei.shown && String(n.type).toLowerCase() !== "hidden") yield objectChar(n, "input", "<INPUT>");
        } else if (tag === "TEXTAREA") {
          if (ei.shown) yield objectChar(n, "textarea", "<TEXTAREA>");
        } else if (tag === "BR") {
          if (ei.shown) {
            const c = objectChar(n, "br", "<BR>");
            c.text = " ";
            yield c;
          }
        } else {
          descend = true;
        }
      }
    }
    off = 0;
    n = nextNode(n, descend);
  }
}
const peekable = (it) => {
  let held = null;
  return {
    peek() { if (!held) held = it.next(); return held.done ? null : held.value; },
    next() { const v = this.peek(); held = null; return v; },
  };
};
const isBlank = (s) => /^[ \u3000]*$/.test(s);
const TEXT_TYPES = new Set(textTypes.split(","));
const fieldFocused = () => {
  const el = doc.activeElement;
  const tag = upper(el);
  return (tag === "INPUT" && TEXT_TYPES.has(String(el.type).toLowerCase())) || tag === "TEXTAREA";
};
const describe = (el) => {
  const type = String(el.type || "text").toLowerCase();
  const value = cleanText(el.value);
  if (type === "button" || type === "submit" || type === "reset")
    return (value + " " + labelButton).trim();
  if (type === "file") return labelFile + " " + value;
  if (type === "image") return (cleanText(el.getAttribute("alt")) + " " + labelButton).trim();
  if (type === "password") return labelPassword;
  if (TEXT_TYPES.has(type)) return labelText + " " + value;
  if (type === "radio") return labelRadio;
  if (type === "checkbox") return labelCheckbox;
  return "";
};
const rangeOf = (first, last) => {
  const r = doc.createRange();
  r.setStart(first.sNode, first.sOff);
  r.setEnd(last.eNode, last.eOff);
  return r;
};
const select = (r) => {
  if (!sel) return false;
  sel.removeAllRanges();
  sel.addRange(r);
  return sel.rangeCount > 0;
};
const hasSelection = () => !!sel && sel.rangeCount > 0 && sel.type !== "None";
)JS";

// One chunk from the selection on (restart "1": from its start, so the
// chunk selected is cut again; else from its end). The answer is "E" at
// the end of the document, else "C", the chunk, its tag, the paragraph-end
// flag and the examined characters, separated by U+001F.
constexpr const char* kChunk = R"JS(
if (!root || upper(root) !== "BODY") return "E";
let from;
if (hasSelection()) {
  const r = sel.getRangeAt(0);
  from = restart === "1" ? [r.startContainer, r.startOffset] : [r.endContainer, r.endOffset];
} else {
  from = [root, 0];
}
const inField = fieldFocused();
const src = peekable(charsFrom(from[0], from[1]));
const examined = [];
let text = "", first = null, last = null, lastBlock = null;
const append = (c, t) => {
  if (lastBlock && c.block !== lastBlock && !text.endsWith(" ")) text += " ";
  lastBlock = c.block;
  if (t === " " && text.endsWith(" ")) return;
  text += t;
};
for (let c = src.next(); c; c = src.next()) {
  examined.push(c.html);
  if (c.link) {
    if (first) break;  // a link begins: the chunk ends before it
    if (c.kind === "img") {
      if (c.text) { first = last = c; text = c.text; break; }
      continue;
    }
    // The link from here to its end, without ruby readings.
    const a = c.link;
    let kept = "", from1 = null, to1 = null;
    for (let d = c; d; d = (src.peek() && src.peek().link === a) ? src.next() : null) {
      if (d !== c) examined.push(d.html);
      if (d.ruby) continue;
      const t = d.kind === "img" ? d.text : (d.kind === "text" || d.kind === "br" ? d.text : "");
      kept += (t === " " && kept.endsWith(" ")) ? "" : t;
      if (!from1) from1 = d;
      to1 = d;
    }
    kept = kept.replace(/^ +| +$/g, "");
    if (kept && from1) { text = kept; first = from1; last = to1; break; }
    continue;  // a link with nothing to say is passed over
  }
  if (c.kind === "img" || (c.kind === "input" && !inField)) {
    const t = c.kind === "img" ? c.text : describe(c.el);
    if (t) { append(c, t); if (!first) first = c; last = c; break; }
    if (first) { last = c; break; }
    continue;
  }
  if (c.kind === "input") {  // the focus is in a text field
    const t = String(c.el.type).toLowerCase() === "password" ? labelPassword : "";
    if (!t) { if (first) break; continue; }
    append(c, t);
    if (!first) first = c;
    last = c;
    continue;
  }
  if (c.ruby) {
    if (first) last = c;
    continue;
  }
  const t = c.kind === "textarea" ? labelTextArea + " " + cleanText(c.el.value) : c.text;
  if (!first && isBlank(t)) continue;
  append(c, t);
  if (!first) first = c;
  // Blanks at the end are not read, so they are not selected either.
  if (!isBlank(t)) last = c;
  if (c.kind === "text" && breaks.includes(c.text)) {
    const after = src.peek();
    if (after) examined.push(after.html);
    break;
  }
}
if (!first) {
  if (sel) sel.removeAllRanges();
  return "E";
}
text = text.replace(/ +$/, "");
const range = rangeOf(first, last);
if (!select(range)) return "E";
let parent = range.commonAncestorContainer;
if (parent && parent.nodeType !== 1) parent = parent.parentElement;
let tag = "";
let paraEnd = "0";
if (parent) {
  const link = elInfo(parent).link;
  // An anchor without an address is plain text: its tag is its holder's.
  let holder = parent;
  while (upper(holder) === "A" && holder.parentElement) holder = holder.parentElement;
  tag = link ? "A" : upper(holder);
  if (!/^[A-Z][A-Z0-9:-]{0,31}$/.test(tag)) tag = "";  // a name the program does not use
  if (link) { try { link.focus({preventScroll: true}); } catch (e) {} select(range); }
  const p = parent.closest ? parent.closest("p") : null;
  if (p) {
    const norm = (s) => cleanText(s).replace(/[ \u00a0]+/g, " ").trim();
    if (norm(p.innerText).endsWith(norm(text))) paraEnd = "1";
  }
}
try {
  const box = range.getBoundingClientRect();
  if (box.bottom > win.innerHeight || box.top < 0) {
    const el = parent || root;
    el.scrollIntoView({block: "nearest"});
  }
} catch (e) {}
return ["C", text, tag, paraEnd, examined.join("\u001e")].join("\u001f");
)JS";

// Moves the selection back from the caret to the start of the sentence or
// piece that holds it. Answers true when it selected something.
constexpr const char* kCaret = R"JS(
if (!root || upper(root) !== "BODY" || !sel) return false;
let caret;
if (hasSelection()) {
  const r = sel.getRangeAt(0);
  caret = doc.createRange();
  caret.setStart(r.startContainer, r.startOffset);
} else {
  caret = doc.createRange();
  caret.setStart(root, 0);
}
// The characters before the caret; a text node lies wholly on one side
// unless it holds the caret, so it is compared once.
const before = [];
let lastNode = null, lastAt = 0;
for (const c of charsFrom(root, 0)) {
  let at;
  if (c.sNode === caret.startContainer) {
    at = c.sOff < caret.startOffset ? -1 : 0;
  } else if (c.kind === "text" && c.sNode === lastNode) {
    at = lastAt;
  } else {
    try { at = caret.comparePoint(c.sNode, c.sOff); } catch (e) { break; }
    lastNode = c.sNode;
    lastAt = at;
  }
  if (at >= 0) break;
  before.push(c);
}
const collapsedAt = (c) => {
  const r = doc.createRange();
  if (c) r.setStart(c.sNode, c.sOff); else r.setStart(caret.startContainer, caret.startOffset);
  r.collapse(true);
  return r;
};
const isSymbol = (t) => t !== "" && symbols.includes(t);
const last = before.length ? before[before.length - 1] : null;
const inTextArea = !!last && last.kind === "textarea";
let inLink = !!last && !!last.link;
if (inLink) { try { last.link.focus({preventScroll: true}); } catch (e) {} }
let met = false, onlySymbols = true;
let result = null;
for (let j = before.length - 1; j >= 0 && !result; --j) {
  const c = before[j];
  const next = j + 1 < before.length ? before[j + 1] : null;
  if (c.ruby === "RT") { met = true; onlySymbols = false; continue; }
  if ((c.kind === "img" && c.text) || (c.kind === "input" && describe(c.el))) {
    const r = doc.createRange();
    r.selectNode(c.el);
    result = r;
    break;
  }
  if (inTextArea && c.kind !== "textarea") { result = collapsedAt(next); break; }
  if (c.link && inLink) {
    const r = doc.createRange();
    r.selectNode(c.link);
    result = r;
    break;
  }
  const text = c.kind === "img" || c.kind === "input" ? "" : c.text;
  const boundary = !!c.link || text === "" || breaks.includes(text);
  if (boundary) {
    if (met && onlySymbols) { met = false; onlySymbols = true; }
    if (!met) {
      if (c.link) inLink = true;
      continue;
    }
    result = collapsedAt(next);
    break;
  }
  met = true;
  if (!isSymbol(text)) onlySymbols = false;
}
if (!result) {
  result = doc.createRange();
  result.setStart(root, 0);
  result.collapse(true);
}
return select(result);
)JS";

// Answers whether the page has a selection to start from. A collapsed caret counts, since it has a
// range and a type other than "None", so true does not mean that any text is marked. After a Chunk
// run that found no more text the selection is gone and this answers false. The piece leaves
// selection, focus and scroll position as they are, so it can run between the others without
// moving the reading position.
constexpr const char* kHasSelection = R"JS(return hasSelection();)JS";

}  // namespace

// Builds the body of one run from the shared part and the piece for op. Nothing is kept between
// runs except the page's own selection, which is the reading position: StartAtCaret sets it, and
// Chunk starts from it and leaves it on the chunk it answers. Anything else that changes the
// selection, such as a click, therefore moves the reading too. The labels, breaks, symbols,
// textTypes and restart must exist as variables when the text runs, because the pieces use them by
// bare name.
std::string ReadingCursorScript(ReadingCursorOp op) {
    // The shared part must come first: its helpers are const, so a piece placed before it would
    // fail with a ReferenceError. Both land in one function body, so a piece must not declare a
    // top-level name that is used here, such as select or describe; that is a syntax error and
    // nothing would run. textTypes is split as soon as this part runs, so even HasSelection needs
    // it. The cache of element styles lives for one run, so the next run sees what the page
    // changed.
    std::string body = kCharacters;
    // There is no default: an op without a case would get the shared part alone, which defines
    // helpers and returns nothing. A new op needs its own piece, and that piece has to end in a
    // return.
    switch (op) {
        // With "." among breaks and a page "One. Two.", the first run selects "One."; the next one
        // with restart "0" starts behind the full stop, skips the blank because nothing is kept
        // yet, and answers "Two.". With restart "1" it would answer "One." again. A link is never
        // mixed with the text before it: the chunk ends there, and the following run reads the
        // link's text to its end, break characters included. An image with alt text closes the
        // chunk it joins.
        case ReadingCursorOp::Chunk:
            // The answer can be split at U+001F because cleanText turns control characters in page
            // text, alt texts and field values into blanks, and the tag must match a strict
            // pattern; a new field of page text needs the same treatment. The examined list can
            // exceed the chunk: for "One. Two." it also holds the blank behind the full stop. Its
            // entries are joined by U+001E. Ruby readings within a chunk are examined and selected
            // but not spoken. When no text is left the selection is removed, so another run starts
            // at the top of the body.
            body += kChunk;
            break;
        // With "." among breaks and "One. Two three.", a caret before "three" moves to the point
        // behind "One.", and a Chunk run from there answers "Two three.". A break directly before
        // the caret is passed over, so a caret right behind "One." returns to the start of that
        // sentence. Symbols alone do not make a piece either: with ")" among symbols, a caret
        // behind "Yes.)" also goes back past the full stop. Where no boundary is found, the start
        // of the body is taken.
        case ReadingCursorOp::StartAtCaret:
            // A link, an image with alt text or a field with a description is selected as a whole
            // node; otherwise the result is a collapsed point. A following Chunk run therefore
            // needs restart "1" to read such a node, since "0" starts behind it; for a collapsed
            // point both are the same. A link that holds the caret or ends just before it also
            // gets the focus. The answer is a boolean, not a string as for Chunk.
            body += kCaret;
            break;
        case ReadingCursorOp::HasSelection:
            body += kHasSelection;
            break;
    }
    // The text depends on op alone, so it can be built once and used again. What differs between
    // runs belongs in the variables; a label pasted in here would have to be escaped as script
    // source.
    return body;
}

}  // namespace kelva::shell
