/*
 * Shows a modal wait box for as long as the extraction is in DOC_STATE_PREPARE. OnOK and OnCancel
 * both cancel the extraction, while EndIfShown only closes the box. The state is tested before
 * opening and again during initialisation, so an extraction that ends early does not leave the box
 * standing.
 */
#include "shell/pdf_wait_dialog.h"

namespace kelva::shell {

CPreparePdfDlg::CPreparePdfDlg(kelva::ui::CWnd* owner, CAccessiblePdf& pdf, int hiraganaFlag)
    : CMessageBoxDlg(owner), m_pdf(pdf) {
    SetCaption("");
    SetText("PDFを読み上げるための準備を行っています。しばらくお待ちください。");
    SetStyle(0);
    SetFlag(hiraganaFlag);
    EnableHiragana(true);
}

int CPreparePdfDlg::DoModal() {
    if (!m_pdf.IsPreparing()) return 0;
    m_shown = true;
    return CMessageBoxDlg::DoModal();
}

bool CPreparePdfDlg::OnInitDialog() {
    bool result = CMessageBoxDlg::OnInitDialog();
    Button(foundation::kMessageBoxMiddle).ShowWindow(false);
    Button(IDCANCEL).ShowWindow(false);
    SetFirstLabel("中止");
    UpdateTexts();
    // The collection may have ended while the box was being made.
    if (!m_pdf.IsPreparing()) EndDialog(0);
    return result;
}

void CPreparePdfDlg::OnOK() {
    m_pdf.Cancel();
    EndDialog(0);
}

void CPreparePdfDlg::OnCancel() {
    m_pdf.Cancel();
    EndDialog(0);
}

void CPreparePdfDlg::EndIfShown() {
    // m_shown stays set after the box closes, so the modal loop is tested too.
    if (m_shown && IsModalRunning()) EndDialog(0);
}

}  // namespace kelva::shell
