// The owner-drawn buttons of the program's dialogs, whose parent is always
// an auto-scan dialog:
//   CIconButton: an icon and a caption on a button face (the message box,
//     the favourites dialogs, the URL entry panels, the name entry page);
//   CPictureButton: a page thumbnail under a caption box (favourites);
//   CFileBitmapButton: a face bitmap read from a ".bmp" file and a caption
//     of its own (URL entry panels, which paint the face via DrawBitmap).
// The dialog's auto-scan is paused while a key or the mouse button is held
// on any of them. User-interface thread only.
#pragma once

#include <memory>
#include <string>

#include "foundation/ui/picture_bitmap.h"
#include "ui/controls.h"

namespace kelva::foundation {

class CIconButton : public kelva::ui::CButton {
  public:
    // Lets the old icon go and loads the icon resource id (none when it
    // does not exist).
    void SetIcon(UINT id);
    bool HasIcon() const { return !m_icon.IsNull(); }
    // The caption's font (the dialog's when none is given).
    void SetFont(const kelva::ui::CFont* font) { m_font = font; }

    bool m_highlighted = false;
    bool m_3dFrame = true;
    COLORREF m_bkColor = 0;  // 0: the button face

    bool PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void DrawItem(const kelva::ui::DRAWITEMSTRUCT& item) override;

  protected:
    // Step 4 of the drawing: the window text right of the icon.
    virtual void DrawCaption(kelva::ui::CDC& dc, UINT state);
    // The caption's colour for the item state.
    COLORREF CaptionColor(UINT state, bool highlighted) const;
    void SelectCaptionFont(kelva::ui::CDC& dc) const;
    void PauseAutoScan(bool pause);

  private:
    kelva::ui::CBitmap m_icon;
    const kelva::ui::CFont* m_font = nullptr;
};

class CPictureButton : public CIconButton {
  public:
    // Lets the picture go, then for a path loads it; the holder stays even
    // when loading fails, and is then not drawn.
    void SetPicture(const std::string* path);
    void ClearPicture() { m_picture.reset(); }
    const CPictureBitmap* GetPicture() const { return m_picture.get(); }
    void SetBkColor(COLORREF c) { m_pictureBkColor = c; }
    void SetCaption(const std::string& cp932) { m_caption = cp932; }
    const std::string& GetCaption() const { return m_caption; }
    void SetCaptionRect(int left, int top, int right, int bottom) {
        m_captionRect = RECT{left, top, right, bottom};
    }
    void SetItemData(uint32_t v) { m_itemData = v; }
    uint32_t GetItemData() const { return m_itemData; }
    void SetDrawFocus(bool on) { m_drawFocus = on; }
    bool m_pictureHighlighted = false;

    void DrawItem(const kelva::ui::DRAWITEMSTRUCT& item) override;

  private:
    uint32_t m_itemData = 0;
    COLORREF m_pictureBkColor = 0;
    RECT m_captionRect{0, 0, 0, 0};
    std::string m_caption;
    std::unique_ptr<CPictureBitmap> m_picture;
    bool m_drawFocus = false;
};

class CFileBitmapButton : public CIconButton {
  public:
    // With a path: the face bitmap is read from the file (none when it
    // cannot be read); with null: the face bitmap goes.
    void LoadBitmapFile(const std::string* path);
    bool HasFaceBitmap() const { return !m_face.IsNull(); }
    // Paints the face into m_faceRect of dc; false without a face bitmap.
    bool DrawBitmap(kelva::ui::CDC& dc);

    std::string m_caption;  // CP932
    int32_t m_selected = 0;
    bool m_pressed = false;
    bool m_drawFocus = false;
    RECT m_faceRect{0, 0, 0, 0};
    COLORREF m_selectedColor = RGB(255, 0, 0);

  protected:
    void DrawCaption(kelva::ui::CDC& dc, UINT state) override;

  private:
    kelva::ui::CBitmap m_face;
};

}  // namespace kelva::foundation
