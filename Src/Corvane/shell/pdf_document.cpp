/*
 * Opens PDF bytes with Poppler and presents them as a tree of IPdfNode objects. OpenPdfNodes
 * decides the shape: null for unreadable bytes, otherwise a ViewerNode around either a NoteNode or
 * a DocumentNode. The document node makes a PageNode per index, and a page's text is fetched from
 * Poppler when its value is asked for. Document and page nodes share one PopplerDocumentHolder, so
 * the Poppler document lives until the last of them is gone. CollectPdfText hands the tree to
 * CAccessiblePdf::Extract and drops it afterwards.
 */
#include "shell/pdf_document.h"

#include <poppler.h>

#include <string>

#include "platform/utf8.h"

namespace kelva::shell {

namespace {

// Owns one reference of a GObject.
template <typename T>
struct GObjectRef {
    // Takes over the caller's reference without adding one; null is allowed and releases nothing.
    T* object = nullptr;
    explicit GObjectRef(T* o = nullptr) : object(o) {}
    ~GObjectRef() {
        if (object) g_object_unref(object);
    }
    // A copy would release the same reference twice.
    GObjectRef(const GObjectRef&) = delete;
    GObjectRef& operator=(const GObjectRef&) = delete;
};

// A note the walk classifies by its role, state and name.
class NoteNode : public IPdfNode {
  public:
    NoteNode(uint32_t state, std::string name) : m_state(state), m_name(std::move(name)) {}
    bool GetState(uint32_t& state) override {
        state = m_state;
        return true;
    }
    NodeRole GetRole() override { return {true, false, kRoleStaticText, {}}; }
    std::string GetName() override { return m_name; }
    std::string GetValue() override { return {}; }
    bool GetChildCount(long& count) override {
        count = 0;
        return true;
    }
    std::unique_ptr<IPdfNode> GetChild(long) override { return nullptr; }

  private:
    uint32_t m_state;
    std::string m_name;
};

struct PopplerDocumentHolder {
    GObjectRef<PopplerDocument> document;
};

class PageNode : public IPdfNode {
  public:
    PageNode(std::shared_ptr<PopplerDocumentHolder> doc, int index)
        : m_doc(std::move(doc)), m_index(index) {}
    bool GetState(uint32_t& state) override {
        state = 0;
        return true;
    }
    // The text role matches the "Page" test in GetNodeType. Below a document node the walk is
    // already collecting and does not classify pages, so the type stays DOC_TYPE_DOCUMENT.
    NodeRole GetRole() override { return {true, true, 0, "Page"}; }
    std::string GetName() override { return "Page " + std::to_string(m_index + 1); }
    std::string GetValue() override {
        // The page is loaded for this call and released on return. A page that cannot be loaded,
        // or has no text, gives an empty value rather than a failure, so the walk goes on to the
        // next one.
        GObjectRef<PopplerPage> page(poppler_document_get_page(m_doc->document.object, m_index));
        if (!page.object) return {};
        char* text = poppler_page_get_text(page.object);
        if (!text) return {};
        // Poppler returns UTF-8 in a buffer that the caller must free with g_free; node texts are
        // CP932, which SplitSentences relies on to find character widths.
        std::string cp932 = platform::FromUtf8Lossy(text);
        g_free(text);
        return cp932;
    }
    bool GetChildCount(long& count) override {
        count = 0;
        return true;
    }
    std::unique_ptr<IPdfNode> GetChild(long) override { return nullptr; }

  private:
    std::shared_ptr<PopplerDocumentHolder> m_doc;
    int m_index;
};

class DocumentNode : public IPdfNode {
  public:
    explicit DocumentNode(std::shared_ptr<PopplerDocumentHolder> doc) : m_doc(std::move(doc)) {}
    bool GetState(uint32_t& state) override {
        state = 0;
        return true;
    }
    NodeRole GetRole() override { return {true, false, kRoleDocument, {}}; }
    std::string GetName() override { return {}; }
    std::string GetValue() override { return {}; }
    bool GetChildCount(long& count) override {
        count = poppler_document_get_n_pages(m_doc->document.object);
        return count >= 0;
    }
    // The index is zero-based and not checked here; the walk passes 0 to count - 1.
    std::unique_ptr<IPdfNode> GetChild(long index) override {
        return std::make_unique<PageNode>(m_doc, static_cast<int>(index));
    }

  private:
    std::shared_ptr<PopplerDocumentHolder> m_doc;
};

// The viewer's frame around what it shows: the document, or a note.
class ViewerNode : public IPdfNode {
  public:
    explicit ViewerNode(std::unique_ptr<IPdfNode> content) : m_content(std::move(content)) {}
    bool GetState(uint32_t& state) override {
        state = 0;
        return true;
    }
    NodeRole GetRole() override { return {true, false, 10, {}}; }  // a client area
    std::string GetName() override { return {}; }
    std::string GetValue() override { return {}; }
    bool GetChildCount(long& count) override {
        count = 1;
        return true;
    }
    // Hands the content over instead of sharing it, so a tree can be walked once: a second call
    // returns null, which WalkNode records as a failure.
    std::unique_ptr<IPdfNode> GetChild(long) override { return std::move(m_content); }

  private:
    std::unique_ptr<IPdfNode> m_content;
};

}  // namespace

std::unique_ptr<IPdfNode> OpenPdfNodes(std::string_view bytes) {
    // g_bytes_new copies the bytes, so the caller's buffer need not outlive the tree. Poppler
    // holds its own reference, which is why this one can be released right after opening.
    GBytes* data = g_bytes_new(bytes.data(), bytes.size());
    GError* error = nullptr;
    auto holder = std::make_shared<PopplerDocumentHolder>();
    holder->document.object = poppler_document_new_from_bytes(data, nullptr, &error);
    g_bytes_unref(data);
    if (!holder->document.object) {
        // Error codes have meaning only within their domain, so both are compared, and before the
        // error is freed. With no password given, a document that needs one ends here and becomes
        // a note instead of null.
        const bool locked =
            error && error->domain == POPPLER_ERROR && error->code == POPPLER_ERROR_ENCRYPTED;
        if (error) g_error_free(error);
        if (!locked) return nullptr;
        return std::make_unique<ViewerNode>(
            std::make_unique<NoteNode>(kNodeStateAlertMedium, kProtectedNoteName));
    }
    // A document that forbids taking its text for reading aloud is
    // protected as much as one that needs a password.
    PopplerPermissions allowed = poppler_document_get_permissions(holder->document.object);
    // Either permission is enough: a document that allows copying but not extraction is still
    // read.
    if (!(allowed & POPPLER_PERMISSIONS_OK_TO_EXTRACT_CONTENTS) &&
        !(allowed & POPPLER_PERMISSIONS_OK_TO_COPY))
        return std::make_unique<ViewerNode>(
            std::make_unique<NoteNode>(kNodeStateAlertMedium, kProtectedNoteName));
    // The state 0 lacks the alert bit; GetNodeType knows the empty note by its name alone.
    if (poppler_document_get_n_pages(holder->document.object) <= 0)
        return std::make_unique<ViewerNode>(std::make_unique<NoteNode>(0, kEmptyNoteName));
    return std::make_unique<ViewerNode>(std::make_unique<DocumentNode>(holder));
}

bool PdfTextSupported() {
    // The probe runs on the first call; later calls return the stored answer.
    static const bool supported = [] {
        static const char kTiny[] =
            "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
            "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
            "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>endobj\n"
            "trailer<</Root 1 0 R>>\n%%EOF\n";
        // The size leaves out the terminating NUL of the literal.
        std::unique_ptr<IPdfNode> root = OpenPdfNodes(std::string_view(kTiny, sizeof kTiny - 1));
        return root != nullptr;
    }();
    return supported;
}

// A null root is passed on deliberately: Extract turns it into DOC_STATE_FAILED.
void CollectPdfText(std::string_view bytes, CAccessiblePdf& pdf) {
    std::unique_ptr<IPdfNode> root = OpenPdfNodes(bytes);
    pdf.Extract(root.get());
}

}  // namespace kelva::shell
