/*
 * Turns a node tree into a list of sentences and hands them out through a reading position.
 * Extract sets DOC_STATE_PREPARE, WalkNode collects depth first, and Extract then settles the
 * final state. The atomic m_state is both the outcome and the stop signal: as soon as it leaves
 * DOC_STATE_PREPARE, through Cancel, a note or a failure, the walk ends at its next check.
 * Sentences of a walk that was broken off are dropped, so a reader does not get half a document.
 */
#include "shell/pdf_text.h"

#include <cerrno>
#include <string>

#include "foundation/logs.h"
#include "platform/cp932.h"

namespace kelva::shell {

const char* DocStateName(DOC_STATE state) {
    switch (state) {
        case DOC_STATE_PREPARE:
            return "DOC_STATE_PREPARE";
        case DOC_STATE_READABLE:
            return "DOC_STATE_READABLE";
        case DOC_STATE_BREAK:
            return "DOC_STATE_BREAK";
        case DOC_STATE_EMPTY:
            return "DOC_STATE_EMPTY";
        case DOC_STATE_PROTECTED:
            return "DOC_STATE_PROTECTED";
        case DOC_STATE_UNAVAILABLE:
            return "DOC_STATE_UNAVAILABLE";
        case DOC_STATE_FAILED:
            return "DOC_STATE_FAILED";
    }
    return "?";
}

const char* DocTypeName(DOC_TYPE type) {
    switch (type) {
        case DOC_TYPE_PAGE:
            return "DOC_TYPE_PAGE";
        case DOC_TYPE_DOCUMENT:
            return "DOC_TYPE_DOCUMENT";
        case DOC_TYPE_EMPTY:
            return "DOC_TYPE_EMPTY";
        case DOC_TYPE_PROTECTED:
            return "DOC_TYPE_PROTECTED";
        case DOC_TYPE_UNAVAILABLE:
            return "DOC_TYPE_UNAVAILABLE";
        case DOC_TYPE_UNKNOWN:
            return "DOC_TYPE_UNKNOWN";
    }
    return "?";
}

// Extract uses this twice: to start afresh, and to throw away partial sentences while keeping the
// state that tells why the walk ended.
void CAccessiblePdf::Reset(DOC_STATE state) {
    m_sentences.clear();
    m_position = 0;
    m_state = state;
    m_type = DOC_TYPE_UNKNOWN;
}

// The atomic state cannot be moved, so it is loaded and stored. The other object is left empty; no
// extraction may be running on either.
void CAccessiblePdf::TakeResult(CAccessiblePdf& other) {
    m_sentences = std::move(other.m_sentences);
    m_position = other.m_position;
    m_state = other.m_state.load();
    m_type = other.m_type;
    other.Reset(DOC_STATE_EMPTY);
}

// At the end it returns an empty string and leaves the position alone. Collected sentences are not
// empty, so an empty result means there is nothing left. The position is advanced before the
// trace: the first of three sentences shows as 1/3.
std::string CAccessiblePdf::GetNextSentence() {
    std::string sentence;
    if (m_position >= 0 && static_cast<size_t>(m_position) < m_sentences.size())
        sentence = m_sentences[m_position++];
    foundation::TraceLog("[PDF] 読上中[%5d/%5d]=[%s]\n", m_position,
                         static_cast<int>(m_sentences.size()), sentence.c_str());
    return sentence;
}

bool CAccessiblePdf::IsAtEnd() {
    return m_sentences.empty() || static_cast<size_t>(m_position) >= m_sentences.size();
}

// Because the position already points past the last sentence given, StepBack(1) repeats that one.
// From position 5, a step of 2 gives 3 and a step of 7 gives 0.
void CAccessiblePdf::StepBack(int n) {
    m_position = n >= m_position ? 0 : m_position - n;
}

// There is no upper limit; a position past the last sentence simply counts as the end.
void CAccessiblePdf::SetPosition(int n) {
    m_position = n < 0 ? 0 : n;
}

// A readable result whose collecting began at a page node, not a document node, is extracted again
// too.
bool CAccessiblePdf::NeedsExtraction() const {
    return !(GetState() == DOC_STATE_READABLE && m_type == DOC_TYPE_DOCUMENT);
}

void CAccessiblePdf::Cancel() {
    // Only a running extraction can be broken off; a finished one keeps
    // its outcome.
    DOC_STATE expected = DOC_STATE_PREPARE;
    m_state.compare_exchange_strong(expected, DOC_STATE_BREAK);
}

// Cuts "ab cd\r\nef" into "ab", "cd" and "ef": between CR and LF nothing has gathered, so no empty
// sentence arises. Two closing marks in a row give a second sentence made of the mark alone.
std::vector<std::string> CAccessiblePdf::SplitSentences(const std::string& value) {
    std::vector<std::string> sentences;
    std::string current;
    auto end = [&] {
        if (current.empty()) return;
        foundation::TraceLog("[PDF] 読上値=[%s]\n", current.c_str());
        sentences.push_back(std::move(current));
        // A moved-from string has an unspecified value, so it is cleared before it is used again.
        current.clear();
    };
    for (size_t i = 0; i < value.size();) {
        unsigned char c = static_cast<unsigned char>(value[i]);
        // Takes a double-byte character whole, so its second byte is not examined as a character
        // of its own. A lead byte that ends the value counts as one byte.
        size_t width = platform::IsLeadByte(c) && i + 1 < value.size() ? 2 : 1;
        std::string ch = value.substr(i, width);
        i += width;
        if (ch == " " || ch == "\r" || ch == "\n" || ch == "　") {
            end();
        } else if (ch == "、" || ch == "。" || ch == "！" || ch == "？") {
            current += ch;
            end();
        } else {
            current += ch;
        }
    }
    // Keeps the last piece when no separator follows it.
    end();
    return sentences;
}

// Logs a failed query and stores DOC_STATE_FAILED, which stops the walk and makes Extract drop
// what was collected.
void CAccessiblePdf::Fail(const char* id, unsigned place, const char* call) {
    std::string text = "L=" + std::to_string(place) + " R=-1 ERROR=" + std::to_string(errno);
    foundation::LogError(id, text.c_str());
    foundation::TraceLog("[PDF] ERROR L=%u %s()=%d ERROR=%u\n", place, call, -1,
                         static_cast<unsigned>(errno));
    m_state = DOC_STATE_FAILED;
}

// Classifies by state first, then role, then name. A failed state query also returns
// DOC_TYPE_UNKNOWN, but leaves m_state failed, so WalkNode stops rather than descending.
DOC_TYPE CAccessiblePdf::GetNodeType(IPdfNode& node) {
    uint32_t state = 0;
    if (!node.GetState(state)) {
        Fail("PDF_00000001", 155, "get_accState");
        return DOC_TYPE_UNKNOWN;
    }
    if (state & kNodeStateBusy) return DOC_TYPE_UNAVAILABLE;
    NodeRole role = node.GetRole();
    if (!role.known) return DOC_TYPE_UNKNOWN;
    if (role.isText)
        return platform::EqualsNoCase(role.text, "Page") ? DOC_TYPE_PAGE : DOC_TYPE_UNKNOWN;
    if (role.number == kRoleDocument) return DOC_TYPE_DOCUMENT;
    if (role.number == kRoleStaticText || role.number == kRoleEditableText) {
        std::string name = node.GetName();
        if ((state & kNodeStateAlertMedium) && name == kProtectedNoteName)
            return DOC_TYPE_PROTECTED;
        if (name == kEmptyNoteName) return DOC_TYPE_EMPTY;
    }
    return DOC_TYPE_UNKNOWN;
}

// Returns false to end the whole walk, with the reason in m_state. Collecting starts at the first
// document or page node on a path and is passed down by value, so siblings are unaffected. For an
// opened PDF, the viewer at depth 1 is unknown, the document at depth 2 starts collecting, and the
// pages follow at depth 3.
bool CAccessiblePdf::WalkNode(IPdfNode& node, bool collecting, unsigned depth) {
    if (!collecting) {
        const DOC_TYPE type = GetNodeType(node);
        switch (type) {
            case DOC_TYPE_EMPTY: {
                // The exchange succeeds only from DOC_STATE_PREPARE, so a Cancel from another
                // thread is not overwritten by the note's state.
                DOC_STATE expected = DOC_STATE_PREPARE;
                m_state.compare_exchange_strong(expected, DOC_STATE_EMPTY);
                break;
            }
            case DOC_TYPE_PROTECTED: {
                DOC_STATE expected = DOC_STATE_PREPARE;
                m_state.compare_exchange_strong(expected, DOC_STATE_PROTECTED);
                break;
            }
            case DOC_TYPE_UNAVAILABLE: {
                DOC_STATE expected = DOC_STATE_PREPARE;
                m_state.compare_exchange_strong(expected, DOC_STATE_UNAVAILABLE);
                break;
            }
            case DOC_TYPE_PAGE:
            case DOC_TYPE_DOCUMENT:
                collecting = true;
                m_type = type;
                break;
            case DOC_TYPE_UNKNOWN:
                break;
        }
    }
    // Catches a note just found, a failed state query and a Cancel alike, before the possibly slow
    // GetValue.
    if (GetState() != DOC_STATE_PREPARE) return false;
    if (collecting) {
        std::string value = node.GetValue();
        // Spares the GetName call when tracing is off.
        if (foundation::IsTraceOn())
            foundation::TraceLog("[PDF] 属性値 (deep=%2u) (type=%s) (name=%s)\n[PDF] 取得値=[%s]\n",
                                 depth, DocTypeName(m_type), node.GetName().c_str(), value.c_str());
        // Each value is split on its own, so a sentence running over a page break becomes two.
        for (std::string& s : SplitSentences(value)) m_sentences.push_back(std::move(s));
    }
    long count = 0;
    if (!node.GetChildCount(count)) {
        Fail("PDF_00000001", 519, "get_accChildCount");
        return false;
    }
    for (long i = 0; i < count; ++i) {
        if (GetState() != DOC_STATE_PREPARE) return false;
        std::unique_ptr<IPdfNode> child = node.GetChild(i);
        if (!child) {
            Fail("PDF_00000001", 542, "get_accChild");
            return false;
        }
        if (!WalkNode(*child, collecting, depth + 1)) return false;
    }
    return true;
}

void CAccessiblePdf::Extract(IPdfNode* root) {
    Reset(DOC_STATE_PREPARE);
    if (!root)
        Fail("PDF_00000003", 436, "AccessibleObjectFromWindow");
    else
        WalkNode(*root, false, 1);
    // If the state has already left DOC_STATE_PREPARE, the failed exchange writes the actual state
    // into expected, and Reset keeps it while clearing the sentences. A Cancel after two of three
    // pages thus ends as DOC_STATE_BREAK with no sentences. A complete walk that found no text
    // ends as DOC_STATE_EMPTY.
    DOC_STATE expected = DOC_STATE_PREPARE;
    if (!m_state.compare_exchange_strong(
            expected, m_sentences.empty() ? DOC_STATE_EMPTY : DOC_STATE_READABLE))
        Reset(expected);
    m_position = 0;
    foundation::TraceLog("[PDF] 抽出結果 element_count=%d, element_pos=%d, state=%s type=%s\n",
                         static_cast<int>(m_sentences.size()), m_position, DocStateName(GetState()),
                         DocTypeName(m_type));
}

}  // namespace kelva::shell
