// The text of a PDF document for reading aloud: a tree of nodes (the
// document, its pages, and the notes a viewer shows for an empty or a
// protected document) is walked depth first, and the values of the pages
// are cut into sentences that the reading controller takes one at a time.
//
// Thread-safety: Extract runs on one thread (a worker, so that the window
// stays live); Cancel and GetState may be called from any other thread
// meanwhile. Everything else belongs to the thread that owns the object
// when no extraction runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/reading_aloud.h"

namespace kelva::shell {

enum DOC_STATE : int32_t {
    DOC_STATE_PREPARE = 0,
    DOC_STATE_READABLE = 1,
    DOC_STATE_BREAK = 2,
    DOC_STATE_EMPTY = 3,
    DOC_STATE_PROTECTED = 4,
    DOC_STATE_UNAVAILABLE = 5,
    DOC_STATE_FAILED = 6,
};

enum DOC_TYPE : int32_t {
    DOC_TYPE_PAGE = 0,
    DOC_TYPE_DOCUMENT = 1,
    DOC_TYPE_EMPTY = 2,
    DOC_TYPE_PROTECTED = 3,
    DOC_TYPE_UNAVAILABLE = 4,
    DOC_TYPE_UNKNOWN = 5,
};

const char* DocStateName(DOC_STATE state);
const char* DocTypeName(DOC_TYPE type);

// Node states and roles as the tree reports them.
inline constexpr uint32_t kNodeStateBusy = 0x800;
inline constexpr uint32_t kNodeStateAlertMedium = 0x8000000;
inline constexpr int32_t kRoleDocument = 15;
inline constexpr int32_t kRoleStaticText = 41;
inline constexpr int32_t kRoleEditableText = 42;
// The names a viewer gives its note on a protected and an empty document.
inline constexpr const char* kProtectedNoteName = "警告 : 保護エラー";
inline constexpr const char* kEmptyNoteName = "警告 : 空の文書です";

// A role is a number, or a text such as "Page".
struct NodeRole {
    bool known = false;
    bool isText = false;
    int32_t number = 0;
    std::string text;
};

// One node of the tree. A failing query returns false (or null); texts are
// CP932.
class IPdfNode {
  public:
    virtual ~IPdfNode() = default;
    virtual bool GetState(uint32_t& state) = 0;
    virtual NodeRole GetRole() = 0;
    virtual std::string GetName() = 0;
    virtual std::string GetValue() = 0;
    virtual bool GetChildCount(long& count) = 0;
    virtual std::unique_ptr<IPdfNode> GetChild(long index) = 0;
};

class CAccessiblePdf : public IPdfSentences {
  public:
    CAccessiblePdf() { Reset(DOC_STATE_EMPTY); }
    ~CAccessiblePdf() override = default;
    // Takes the outcome of another object's extraction.
    void TakeResult(CAccessiblePdf& other);

    // Builds the sentences from the tree under root (null: the document
    // could not be opened at all).
    void Extract(IPdfNode* root);
    std::string GetNextSentence() override;
    bool IsAtEnd() override;
    void StepBack(int n) override;
    void SetPosition(int n);
    void Reset(DOC_STATE state);
    DOC_STATE GetState() const { return m_state.load(); }
    DOC_TYPE GetType() const { return m_type; }
    bool IsPreparing() const { return GetState() == DOC_STATE_PREPARE; }
    bool IsReadable() const { return GetState() == DOC_STATE_READABLE; }
    // A document read as a whole is extracted once; any other outcome
    // again at the next start of reading.
    bool NeedsExtraction() const;
    void Cancel();
    int GetPosition() const { return m_position; }
    const std::vector<std::string>& Sentences() const { return m_sentences; }

    // Cuts value into sentences at blanks, CR, LF and the ideographic
    // space (dropped) and after 、。！？ (kept); empty ones are left out.
    static std::vector<std::string> SplitSentences(const std::string& value);

  private:
    bool WalkNode(IPdfNode& node, bool collecting, unsigned depth);
    DOC_TYPE GetNodeType(IPdfNode& node);
    void Fail(const char* id, unsigned place, const char* call);

    std::atomic<DOC_STATE> m_state{DOC_STATE_EMPTY};
    DOC_TYPE m_type = DOC_TYPE_UNKNOWN;
    int m_position = 0;
    std::vector<std::string> m_sentences;
};

}  // namespace kelva::shell
