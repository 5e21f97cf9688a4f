// The small box shown while the text of a PDF document is collected: its
// one button "中止" (or Enter, or Esc) breaks the collection off.
// User-interface thread only; the collection itself runs elsewhere.
#pragma once

#include "foundation/ui/message_box.h"
#include "shell/pdf_text.h"

namespace kelva::shell {

class CPreparePdfDlg : public foundation::CMessageBoxDlg {
  public:
    CPreparePdfDlg(kelva::ui::CWnd* owner, CAccessiblePdf& pdf, int hiraganaFlag);

    void ClearShown() { m_shown = false; }
    bool WasShown() const { return m_shown; }
    // Runs the box modally while the collection is still running; 0 at
    // once when it has already ended.
    int DoModal() override;
    // Ends the box when it is showing (the collection has ended).
    void EndIfShown();

  protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

  private:
    CAccessiblePdf& m_pdf;
    bool m_shown = false;
};

}  // namespace kelva::shell
