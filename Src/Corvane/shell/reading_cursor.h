// CReadingCursor: cuts the text of the live page into chunks for reading
// aloud. A chunk runs up to and including the next break mark (、。？！ and
// the ideographic space); a link, and the text before an image or form
// field together with its alternative text or spoken description, are
// chunks of their own; ruby readings and text that is not shown are never
// read. The cursor keeps no position of its own: each chunk is selected in
// the page, so the reader sees what is read and the next chunk starts where
// the selection ends. The documents of the page are read one after the
// other: the top document, then each frame before its own frames, two
// frame levels deep. After the last one the cursor answers the end marker.
//
// The cutting runs in the page's documents through the page interface's
// script caller, one call per chunk; the rules it follows are the table of
// reading_cursor_rules.h. Texts at this interface are CP932 unless marked UTF-8.
// GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "shell/page_interface.h"

namespace kelva::shell {

class CReadingCursor {
  public:
    static constexpr const char* kEndMarker = "THE END -->";

    CReadingCursor() = default;
    explicit CReadingCursor(ScriptCaller caller) : m_call(std::move(caller)) {}
    void SetCaller(ScriptCaller caller) { m_call = std::move(caller); }

    // The next chunk, or kEndMarker. restart: start at the start of the
    // current selection (the chunk selected is read again) instead of at
    // its end.
    std::string GetNextChunk(IPageInterface* page, bool restart);
    // The last chunk in UTF-8 (empty after the end marker).
    const std::string& GetChunkUtf8() const { return m_chunk; }
    // "A" when the last chunk lies in a link, else the tag of the element
    // that holds it.
    const std::string& GetChunkTag() const { return m_tag; }
    // 1 when the last chunk starts after a line break, 2 when it ends at
    // one, else 0.
    int GetParagraphPosition() const { return ParagraphPosition(m_examined); }
    // The last chunk ends the text of its paragraph (P).
    bool IsParagraphEnd() const { return m_paragraphEnd; }
    // What each character examined for the last chunk looks like as HTML
    // ("<BR>" for a line break, " " for a blank).
    const std::vector<std::string>& GetExaminedCharacters() const { return m_examined; }

    // Moves the selection back from the caret to the start of the
    // sentence or piece that holds it; reading then goes on with
    // GetNextChunk(page, true). False when no document could be had.
    bool StartAtCaret(IPageInterface* page);

    // The readable documents in reading order: the top one, each frame
    // before its own frames, two frame levels deep.
    static std::vector<DocPath> ReadingDocuments(IPageInterface& page);
    // The first document of that order that holds a selection, with its
    // number; the top document (0) when none does.
    size_t FindSelectionDocument(IPageInterface& page, const std::vector<DocPath>& docs);

    static int ParagraphPosition(const std::vector<std::string>& examined);

  private:
    enum class Cut { Chunk, End, Failed };
    Cut GetDocumentChunk(const DocPath& doc, bool restart);
    web::ScriptValue Run(const std::string& body, const DocPath& doc, bool restart);
    void Clear();

    ScriptCaller m_call;
    std::string m_chunk;  // UTF-8
    std::string m_tag;
    bool m_paragraphEnd = false;
    std::vector<std::string> m_examined;
};

}  // namespace kelva::shell
