/*
 * Fetches reading chunks by running script in the page's documents and checking what the script
 * answers. GetNextChunk lists the documents, finds the one that holds the selection and asks from
 * there onwards until one yields a chunk; StartAtCaret finds its document the same way but only
 * has the selection moved. The members describe the last chunk alone and are cleared before every
 * attempt, so the getters have to be read before GetNextChunk is called again. Run calls no script
 * until a caller has been set.
 */
#include "shell/reading_cursor.h"

#include <cctype>

#include "foundation/logs.h"
#include "platform/utf8.h"
#include "shell/reading_cursor_rules.h"
#include "shell/reading_cursor_script.h"
#include "web/web_view.h"

namespace kelva::shell {

namespace {

using web::ScriptValue;

// Counts the indexes in a path: {0, 3}, frame 3 inside frame 0, is still listed, but the frames
// inside it are not.
constexpr size_t kMaxFrameLevels = 2;
// The cap holds for each document separately, so with two levels a page lists at most 1 + 1000 +
// 1000 * 1000 paths.
constexpr int kMaxFrames = 1000;

// Empty pieces are kept: n separators give n + 1 parts, and an empty text gives one empty part.
// GetDocumentChunk relies on this to count its fields.
std::vector<std::string> SplitOn(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(sep, start);
        parts.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// Accepts an empty tag too. The casts matter because passing a negative char to isupper or isdigit
// is undefined.
bool IsTagName(const std::string& tag) {
    if (tag.size() > 32) return false;
    for (char c : tag)
        if (!std::isupper(static_cast<unsigned char>(c)) &&
            !std::isdigit(static_cast<unsigned char>(c)) && c != '-' && c != ':')
            return false;
    return true;
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    for (size_t i = 0; prefix[i]; ++i)
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) !=
                                    std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

void CollectDocuments(IPageInterface& page, const DocPath& doc, std::vector<DocPath>& out) {
    if (doc.size() >= kMaxFrameLevels) return;
    int frames = page.GetFrameCount(doc);
    for (int i = 0; i < frames && i < kMaxFrames; ++i) {
        DocPath frame = doc;
        frame.push_back(i);
        // A frame without a document is left out together with the frames inside it. Later frames
        // keep their own index i, so a place in the list is not a frame number.
        if (!page.GetDocument(frame)) {
            foundation::TraceLog("CReadingCursor - NO DOCUMENT %s\n", DocPathText(frame).c_str());
            continue;
        }
        out.push_back(frame);
        CollectDocuments(page, frame, out);
    }
}

// Characters without a CP932 form are read as a blank, never as "?".
std::string ToProgramText(const std::string& utf8) {
    auto text = platform::FromUtf8WithFallback(
        utf8, [](const platform::Unconvertible&) { return std::optional<std::string>(" "); });
    return text ? *text : std::string();
}

}  // namespace

std::vector<DocPath> CReadingCursor::ReadingDocuments(IPageInterface& page) {
    std::vector<DocPath> docs{DocPath{}};
    CollectDocuments(page, {}, docs);
    return docs;
}

int CReadingCursor::ParagraphPosition(const std::vector<std::string>& examined) {
    if (examined.empty()) return 0;
    // The end is tested first, so a chunk that both starts after a break and ends at one gives 2.
    if (StartsWithNoCase(examined.back(), "<br")) return 2;
    // Only a leading blank can lead to 1, and further blanks are skipped: {" ", " ", "<BR>", "a"}
    // gives 1, {" ", "a", "<BR>", "b"} gives 0.
    if (examined.front() == " ") {
        for (size_t i = 1; i < examined.size(); ++i)
            if (examined[i] != " ") return StartsWithNoCase(examined[i], "<br") ? 1 : 0;
    }
    return 0;
}

ScriptValue CReadingCursor::Run(const std::string& body, const DocPath& doc, bool restart) {
    if (!m_call) return {};
    const ReadingLabels& l = kReadingLabels;
    // The values travel as named string arguments beside the script, not inside its text, so the
    // double quote among the symbols needs no escaping here.
    return m_call(std::string(DocumentPrelude()) + body, {{"path", DocPathText(doc)},
                                                          {"restart", restart ? "1" : "0"},
                                                          {"breaks", kReadingBreakMarks},
                                                          {"symbols", kReadingSymbols},
                                                          {"textTypes", kReadingTextTypes},
                                                          {"labelButton", l.button},
                                                          {"labelFile", l.file},
                                                          {"labelPassword", l.password},
                                                          {"labelText", l.text},
                                                          {"labelRadio", l.radio},
                                                          {"labelCheckbox", l.checkbox},
                                                          {"labelTextArea", l.textArea}});
}

void CReadingCursor::Clear() {
    m_chunk.clear();
    m_tag.clear();
    m_paragraphEnd = false;
    m_examined.clear();
}

size_t CReadingCursor::FindSelectionDocument(IPageInterface&, const std::vector<DocPath>& docs) {
    std::string body = ReadingCursorScript(ReadingCursorOp::HasSelection);
    for (size_t i = 0; i < docs.size(); ++i) {
        // An answer that is not a Boolean counts as no selection, so a document whose script fails
        // does not stop the search.
        ScriptValue v = Run(body, docs[i], false);
        if (v.kind == ScriptValue::Boolean && v.boolean) return i;
    }
    return 0;
}

CReadingCursor::Cut CReadingCursor::GetDocumentChunk(const DocPath& doc, bool restart) {
    Clear();
    ScriptValue v = Run(ReadingCursorScript(ReadingCursorOp::Chunk), doc, restart);
    if (!v.IsString()) return Cut::Failed;
    if (v.text == "E") return Cut::End;
    std::vector<std::string> f = SplitOn(v.text, '\x1f');
    // A chunk answer has five fields parted by 0x1F: the letter C, the text, the tag, 0 or 1 for
    // the paragraph end, and the examined characters. Everything is checked before a member is
    // set, so a malformed answer leaves them all cleared.
    if (f.size() != 5 || f[0] != "C" || f[1].empty() || !IsTagName(f[2]) ||
        (f[3] != "0" && f[3] != "1"))
        return Cut::Failed;
    m_chunk = f[1];
    m_tag = f[2];
    m_paragraphEnd = f[3] == "1";
    // Splitting an empty field would give one empty entry; skipping it keeps the list empty.
    if (!f[4].empty()) m_examined = SplitOn(f[4], '\x1e');
    return Cut::Chunk;
}

std::string CReadingCursor::GetNextChunk(IPageInterface* page, bool restart) {
    Clear();
    if (!page) return kEndMarker;
    std::vector<DocPath> docs = ReadingDocuments(*page);
    // The top document's path is in the list even when the page has no frames, so n is a valid
    // index here and in StartAtCaret.
    size_t n = FindSelectionDocument(*page, docs);
    // Reading runs through the documents in order: the end marker comes
    // only after the last one. A document that cannot be read is passed
    // over like one that has been read to its end.
    for (; n < docs.size(); ++n) {
        // With the selection in document 1 of 0 to 2, documents 1 and 2 are tried and 0 is not.
        // The same restart value goes to each of them.
        Cut cut = GetDocumentChunk(docs[n], restart);
        if (cut == Cut::Chunk) {
            // Only the returned copy is converted; m_chunk stays UTF-8 for GetChunkUtf8.
            std::string chunk = ToProgramText(m_chunk);
            foundation::TraceLog("CReadingCursor [%s] %s\n", m_tag.c_str(), chunk.c_str());
            return chunk;
        }
        if (cut == Cut::Failed)
            foundation::TraceLog("CReadingCursor - NO CHUNK %s\n", DocPathText(docs[n]).c_str());
    }
    Clear();
    foundation::TraceLog("CReadingCursor %s\n", kEndMarker);
    return kEndMarker;
}

bool CReadingCursor::StartAtCaret(IPageInterface* page) {
    if (!page) return false;
    std::vector<DocPath> docs = ReadingDocuments(*page);
    size_t n = FindSelectionDocument(*page, docs);
    ScriptValue v = Run(ReadingCursorScript(ReadingCursorOp::StartAtCaret), docs[n], false);
    return v.kind == ScriptValue::Boolean && v.boolean;
}

}  // namespace kelva::shell
