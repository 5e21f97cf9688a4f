/*
 * Holds the constant texts that steer the cutting of chunks, together with a table that records
 * how each text-range behaviour is decided. CReadingCursor::Run passes the marks, symbols, input
 * types and labels to the page script with every call, so changing one here changes what is cut or
 * spoken without touching the cursor's code. The table is handed out through RangeRules as plain
 * descriptions and steers nothing in this code itself.
 */
#include "shell/reading_cursor_rules.h"

namespace kelva::shell {

namespace {

// The u8 literals keep the Japanese texts in UTF-8 whatever character set the compiler uses for
// plain strings, but their char8_t type does not convert to const char* by itself. The cast copies
// nothing; the pointer stays valid because literals live as long as the program. It is not a
// constant expression, so a static initializer in another source file must not count on these
// pointers being set.
const char* U8(const char8_t* text) {
    return reinterpret_cast<const char*>(text);
}

// Each row gives behaviour, decision and page in that order; all three are plain strings, so the
// compiler does not notice a swap. A page may serve several rows, as restart.html does, and so
// cannot be used as a unique key.
const RangeRule kRules[] = {
    {"selection type: \"None\" or a selection",
     "a document holds a selection when its selection has a range; a collapsed caret counts "
     "as one. Without one, reading starts at the start of the body",
     "restart.html"},
    {"the body's text range collapsed to its start",
     "the start of the BODY element; a document whose body is a FRAMESET has no text of its "
     "own and is passed over for its frames",
     "frameset.html"},
    {"duplicate and the four end-point joins",
     "a span is a DOM range from the start of its first character to the end of its last; "
     "re-reading starts at the selection's start, the next chunk at its end",
     "restart.html"},
    {"moving by one \"Word\"",
     "no dictionary words: pieces are cut character by character. An image, a form field, a "
     "text area and a line break are each a word of their own, so the text before an image "
     "ends with the image's alternative text",
     "image_alt.html"},
    {"moving by one \"Character\"",
     "a character is one code point of rendered text (a surrogate pair is one); a run of "
     "white space, a no-break space among them, is one blank",
     "whitespace.html"},
    {"a line break as a character",
     "a BR is one character whose HTML is \"<BR>\" and whose text is a blank; it does not end "
     "a chunk. A chunk whose last examined character is a BR ends at a line break",
     "br_lines.html"},
    {"the HTML of a single blank",
     "exactly \" \"; a chunk that starts with a blank and then a BR starts after a line break",
     "br_blank.html"},
    {"letter case of tag names",
     "tags are compared without regard to case; RT and RP are found by the element, not by "
     "the spelling of the page's markup",
     "ruby.html"},
    {"Japanese word granularity",
     "only the five break marks end a chunk inside text: ASCII stops and commas do not, and "
     "text without punctuation runs on to the next link, image, field or the end",
     "no_punctuation.html"},
    {"select() failing on hidden text",
     "text that is not rendered (display none, visibility hidden, the hidden attribute, "
     "scripts, styles, the options of a list box, frames' own elements) is not in the "
     "sequence of characters at all, so it is never read or selected",
     "hidden.html"},
    {"the parent element of a range",
     "the element that holds the whole span (the common ancestor); inside a link with an "
     "address the chunk's tag is \"A\", and a link without one is passed over for the tag",
     "link_in_sentence.html"},
    {"moving a range to an element's text",
     "a link is read from where reading stands to the end of the link as one piece, break "
     "marks inside it included; an image first in a link is a piece of its own",
     "link_with_break.html"},
    {"the range's text and HTML",
     "text as rendered; element boundaries between blocks read as one blank; control "
     "characters read as a blank; characters without a CP932 form reach the speech as a blank",
     "blocks.html"},
    {"where a chunk ends at a text area",
     "a text area is one character read as its label and its text; its marks do not end the "
     "chunk",
     "form_textarea.html"},
    {"selection by select()",
     "the chunk's span becomes the document's only selection and is scrolled into view; a "
     "link being read also gets the keyboard focus",
     "link_in_sentence.html"},
    {"walking back from the caret by \"Character\"",
     "the same sequence of characters, read from the start of the body up to the caret and "
     "walked backwards",
     "caret_after_bracket.html"},
};

}  // namespace

// The ideographic space is written as an escape because it could not be told from other blanks in
// the source.
const char* const kReadingBreakMarks = U8(u8"、。\u3000？！");

// The two literals join into one string. The four visible break marks are in it as well, so a mark
// can both end a chunk and count as a symbol; a new break mark has to be added to each list
// separately.
const char* const kReadingSymbols =
    U8(u8"、。，,．.・：:；;？?！!゛゜´｀`¨^＾＿ヽヾゝゞ〃仝々―‐／＼∥｜|…‥“”\")）〔〕[［]］{｛}｝"
       u8"〈〉《》「」『』【】≪≫<＜>＞ ");

// One comma-separated string without blanks, in lower case.
const char* const kReadingTextTypes =
    "text,password,search,email,url,tel,number,date,month,week,time,datetime-local";

// The values are matched to the members by position alone: button, file, password, text, radio,
// checkbox, textArea. The text and text area labels differ in a single character, so a mix-up is
// easy to overlook.
const ReadingLabels kReadingLabels = {
    U8(u8"ボタン"),       U8(u8"ファイル名入力領域"), U8(u8"パスワード入力領域"),
    U8(u8"文字入力領域"), U8(u8"ラジオボタン"),       U8(u8"チェックボックス"),
    U8(u8"文章入力領域"),
};

// The span takes its length from the array, so a row added to the table is reached without
// changing a count. It refers to static storage and may be kept by the caller.
std::span<const RangeRule> RangeRules() {
    return kRules;
}

}  // namespace kelva::shell
