/*
 * Works on a loaded page through IPageInterface in three independent passes: manifest, readings
 * and style sheet. ProcessPageManifest is a chain of checks that returns 0 at the first one to
 * fail, and only its last step starts an update and records it in doneFile. The other two passes
 * walk the frame tree by adding a frame index to a DocPath, and handle a document after its
 * frames. A marker left in a converted body tells a later pass to leave that body alone.
 */
#include "shell/after_load.h"

#include <cstdlib>
#include <memory>
#include <system_error>

#include "foundation/base64.h"
#include "foundation/logs.h"
#include "foundation/name_value_map.h"
#include "foundation/signed_message.h"
#include "platform/cp932.h"
#include "platform/file_io.h"
#include "platform/utf8.h"
#include "shell/hiragana_client.h"

namespace kelva::shell {

namespace {

constexpr char kManifestStart[] = "<!-- Kelva data ";
constexpr char kManifestEnd[] = "\n-->";

void LogManifest(const char* id, const char* format, const std::string& value) {
    std::string text = format;
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    foundation::LogError(id, text.c_str());
}

// The Base64 text between the marker line and the closing "-->"; empty
// when the manifest is not there or not whole.
std::string ManifestBase64(const std::string& html) {
    size_t start = html.find(kManifestStart);
    if (start == std::string::npos) return {};
    size_t lineEnd = html.find('\n', start);
    if (lineEnd == std::string::npos) return {};
    // The rest begins with the newline itself, so a closing mark on the very next line is found at
    // 0 and gives an empty string, which the caller treats as no manifest.
    std::string rest = html.substr(lineEnd);
    size_t end = rest.find(kManifestEnd);
    if (end == std::string::npos) return {};
    rest.erase(end);
    return rest;
}

bool IsFrameset(const DocInfo& info) {
    return info.bodyTag == "FRAMESET";
}

}  // namespace

int ProcessPageManifest(IPageInterface& page, foundation::CSignedMessage& verifier,
                        const std::string& doneFile, const DictionaryUpdateStarter& start) {
    std::optional<ElementHtml> element = page.GetElementHtmlById({}, kManifestElementId,
                                                                 kManifestLimit);
    if (!element || element->tag != "SPAN" || !element->html) return 0;
    const std::string html = platform::FromUtf8Lossy(*element->html);
    const std::string base64 = ManifestBase64(html);
    if (base64.empty()) return 0;

    unsigned char* decoded = nullptr;
    size_t size = 0;
    if (!foundation::Base64Decode(base64.data(), base64.size(), &decoded, &size)) {
        LogManifest("HTMM_00000004", "HTML マニフェストの改竄を検出しました。(%s)", "Base64");
        return 0;
    }
    // Takes over the decoded buffer, so each return below frees it.
    std::unique_ptr<unsigned char, decltype(&std::free)> hold(decoded, &std::free);
    // Nothing is parsed until the signature has been accepted, and the values are then read from
    // the verifier's message.
    if (!verifier.VerifyAdministratorMessage(decoded, static_cast<DWORD>(size))) {
        LogManifest("HTMM_00000004", "HTML マニフェストの改竄を検出しました。(%s)", "Sign");
        return 0;
    }
    std::optional<DocInfo> doc = page.GetDocument({});
    // Without a document the URL is empty and cannot equal the non-empty CurrentURL, so the
    // manifest is refused.
    const std::string pageUrl = doc ? platform::FromUtf8Lossy(doc->url) : std::string();
    foundation::CNameValueMap values;
    values.Parse(reinterpret_cast<const char*>(verifier.GetMessage()), verifier.GetMessageSize());
    const std::string* action = values.GetValue("Action");
    const std::string* baseUrl = values.GetValue("BaseURL");
    const std::string* currentUrl = values.GetValue("CurrentURL");
    const std::string* navigateUrl = values.GetValue("NavigateURL");
    for (const std::string* value : {action, baseUrl, currentUrl, navigateUrl}) {
        if (!value || value->empty()) {
            LogManifest("HTMM_00000003",
                        "HTML マニフェスト中に必要な項目がみつかりませんでした。(%s)", pageUrl);
            return 0;
        }
    }
    if (!platform::EqualsNoCase(*currentUrl, pageUrl)) {
        LogManifest("HTMM_00000005", "HTML マニフェストが別の URL に置かれています。(%s)",
                    pageUrl);
        return 0;
    }
    if (*action != "UpdateDictionary") return 0;
    // The update ends in the page it names; a manifest there must not
    // start the same update again.
    std::error_code ec;
    std::optional<std::string> done = platform::ReadWholeFile(doneFile, ec);
    // A missing or unreadable file counts as not done. Only the last started manifest is kept:
    // after A and then B, A would start again.
    if (done && *done == base64) {
        foundation::TraceLog("HTML マニフェスト: 実行済みの辞書更新です。(%s)\n", pageUrl.c_str());
        return 0;
    }
    // Without a starter the result is 0. The record is written only for 1, so an update that did
    // not start can be tried on the next load.
    const int started = start ? start(*navigateUrl, *baseUrl) : 0;
    if (started == 1 && !platform::ReplaceFile(doneFile, base64, ec))
        foundation::TraceLog("HTML マニフェスト: %s に書けません。\n", doneFile.c_str());
    return started;
}

void ConvertFramesToHiragana(IPageInterface& page, const DocPath& doc, int depth, int hiragana) {
    // Called with depth 0 and the limit of 2, levels 0, 1 and 2 are converted, and level 2 is not
    // asked for its frames.
    if (depth < kAfterLoadDepth) {
        const int frames = page.GetFrameCount(doc);
        for (int i = 0; i < frames; ++i) {
            DocPath frame = doc;
            frame.push_back(i);
            if (page.GetDocument(frame)) ConvertFramesToHiragana(page, frame, depth + 1, hiragana);
        }
    }
    std::optional<DocInfo> info = page.GetDocument(doc);
    if (!info || !hiragana) return;
    if (IsFrameset(*info)) {
        ConvertTitleToHiragana(page, doc, hiragana);
    } else if (ConvertBodyToHiragana(page, doc, hiragana) == 1) {
        ConvertTitleToHiragana(page, doc, hiragana);
    }
}

int ConvertBodyToHiragana(IPageInterface& page, const DocPath& doc, int hiragana) {
    std::optional<std::string> html = page.GetBodyHtml(doc);
    if (!html || html->find(kConvertedMarker) != std::string::npos) return 0;
    *html += kConvertedMarker;
    // The marker is so far only in the local copy, so a failed conversion or write leaves the page
    // unmarked and a later pass tries again.
    std::string converted;
    // A body that came back as it was is not written again: writing it
    // would rebuild the page's elements for nothing.
    if (!HiraganaConvertBstr(*html, converted, hiragana)) return 0;
    return page.SetBodyHtml(doc, converted) ? 1 : 0;
}

void ConvertTitleToHiragana(IPageInterface& page, const DocPath& doc, int hiragana) {
    std::optional<DocInfo> info = page.GetDocument(doc);
    if (!info) return;
    std::string title;
    HiraganaConvertTitle(info->title, title, hiragana);
    if (title != info->title) page.SetTitle(doc, title);
}

void ApplyUserStyleSheet(IPageInterface& page, const DocPath& doc, const std::string& css,
                         int depth) {
    // Level 2 still asks for its frames, but the calls for level 3 end here, so the same levels
    // are reached as in the conversion.
    if (depth > kAfterLoadDepth) return;
    const int frames = page.GetFrameCount(doc);
    for (int i = 0; i < frames; ++i) {
        DocPath frame = doc;
        frame.push_back(i);
        if (page.GetDocument(frame)) ApplyUserStyleSheet(page, frame, css, depth + 1);
    }
    std::optional<DocInfo> info = page.GetDocument(doc);
    // Tested after the loop, so a frameset's own frames still get the sheet.
    if (!info || IsFrameset(*info)) return;
    page.SetProgramStyleSheet(doc, css);
}

}  // namespace kelva::shell
