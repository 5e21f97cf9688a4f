/*
 * Lets a frame close itself from its own handler: it leaves the open list at once, but its object
 * waits in m_closed.
 */
#include "shell/corvane_doc.h"

#include <algorithm>

namespace kelva::shell {

namespace {
constexpr size_t kTitleLimit = 95;
}

CCorvaneDoc::~CCorvaneDoc() = default;

void CCorvaneDoc::SetTitle(const std::string& cp932) {
    m_title = CutTitle(cp932, kTitleLimit);
}

void CCorvaneDoc::AddFrame(std::unique_ptr<CCorvaneFrame> frame) {
    // Frees the frames closed earlier, so pointers to them end here.
    m_closed.clear();
    m_open.push_back(frame.get());
    m_frames.push_back(std::move(frame));
}

void CCorvaneDoc::CloseFrame(CCorvaneFrame* frame) {
    auto it = std::find_if(m_frames.begin(), m_frames.end(),
                           [frame](const auto& f) { return f.get() == frame; });
    // An unknown or already closed frame is ignored.
    if (it == m_frames.end()) return;
    std::erase(m_open, frame);
    frame->Window().Destroy();
    // Moved before the erase, which would otherwise destroy the frame while its OnClose runs.
    m_closed.push_back(std::move(*it));
    m_frames.erase(it);
}

}  // namespace kelva::shell
