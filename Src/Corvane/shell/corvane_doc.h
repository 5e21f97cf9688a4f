// CCorvaneDoc: the one document of a program run. It holds no page data
// (each view holds its page); it ties the frames together, so that the
// program ends only when the last of them closes. It is never stored and
// never modified, so closing never asks to save. User-interface thread
// only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shell/corvane_frame.h"

namespace kelva::shell {

class CCorvaneDoc {
  public:
    CCorvaneDoc() = default;
    ~CCorvaneDoc();
    CCorvaneDoc(const CCorvaneDoc&) = delete;
    CCorvaneDoc& operator=(const CCorvaneDoc&) = delete;

    bool OnNewDocument() { return true; }
    bool IsModified() const { return false; }
    // The view sets the page title, cut to 95 bytes.
    void SetTitle(const std::string& cp932);
    const std::string& GetTitle() const { return m_title; }

    void AddFrame(std::unique_ptr<CCorvaneFrame> frame);
    // Destroys the frame's window; the object itself goes once no handler
    // of it can still be running (at the next AddFrame or with the
    // document).
    void CloseFrame(CCorvaneFrame* frame);
    const std::vector<CCorvaneFrame*>& Frames() const { return m_open; }

  private:
    std::string m_title;
    std::vector<std::unique_ptr<CCorvaneFrame>> m_frames;
    std::vector<CCorvaneFrame*> m_open;
    std::vector<std::unique_ptr<CCorvaneFrame>> m_closed;
};

}  // namespace kelva::shell
