// A PDF document as the node tree that CAccessiblePdf walks: the document
// node with one "Page" node per page, whose value is the page's text;
// a protected note for a document that needs a password or forbids taking
// its text for reading aloud; an empty note for one without pages.
//
// The tree owns a private copy of the bytes and reads pages only when a
// node is asked for them, so a walk can stop between pages. One thread at
// a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "shell/pdf_text.h"

namespace kelva::shell {

// The tree of the document in bytes; null when they are no PDF document
// that can be read (damaged or cut short).
std::unique_ptr<IPdfNode> OpenPdfNodes(std::string_view bytes);

// Whether this program can take the text of PDF documents (the PDF
// library reads a small document of its own).
bool PdfTextSupported();

// Collects the sentences of the document in bytes into pdf (on the
// calling thread); pdf->Cancel() from another thread stops it between
// pages.
void CollectPdfText(std::string_view bytes, CAccessiblePdf& pdf);

}  // namespace kelva::shell
