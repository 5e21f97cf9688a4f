// What the view does to a page once it has loaded: a signed manifest the
// page carries may start a dictionary update; the body of the page and of
// its frames gets its kanji readings, deepest frames first; the user's
// colours and zoom go into every document as the program's style sheet.
// Nothing here is shown to the user: failures go to the logs and the page
// stays as it was. User-interface thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "shell/page_interface.h"

namespace kelva::foundation {
class CSignedMessage;
}

namespace kelva::shell {

// Ends the HTML of a body that has had its readings added.
inline constexpr char kConvertedMarker[] = "<!-- $$$KEL-VA HIRAGANA CONVERTED$$$ -->";
// The element that carries a page's manifest, and the longest inner HTML
// (UTF-16 units) read from it.
inline constexpr char kManifestElementId[] = "KelvaInformation";
inline constexpr size_t kManifestLimit = 4096;
// Frames of frames are followed this deep below the page.
inline constexpr int kAfterLoadDepth = 2;

// Starts the dictionary update a manifest asks for (the page to open again,
// the base address of the signed files); 1 when it started.
using DictionaryUpdateStarter =
    std::function<int(const std::string& navigateUrl, const std::string& baseUrl)>;

// Acts on the manifest of the page's top document: 1 when a dictionary
// update was started. The verifier checks that the administrator signed
// it. A manifest already acted on (its text is kept in doneFile) is not
// acted on again, so a page that the update leads back to cannot start it
// over and over.
int ProcessPageManifest(IPageInterface& page, foundation::CSignedMessage& verifier,
                        const std::string& doneFile, const DictionaryUpdateStarter& start);

// Readings for the document and its frames (frames first, kAfterLoadDepth
// levels down) when the hiragana flag is set; the title follows a body
// converted now, and a frameset's title is converted on its own.
void ConvertFramesToHiragana(IPageInterface& page, const DocPath& doc, int depth, int hiragana);
// 1 when the body was converted now; 0 when it already carried the marker,
// could not be read or written, or came back unconverted.
int ConvertBodyToHiragana(IPageInterface& page, const DocPath& doc, int hiragana);
void ConvertTitleToHiragana(IPageInterface& page, const DocPath& doc, int hiragana);

// The program's style sheet (css, UTF-8; empty removes it) in the document
// and its frames; a frameset document gets none.
void ApplyUserStyleSheet(IPageInterface& page, const DocPath& doc, const std::string& css,
                         int depth);

}  // namespace kelva::shell
