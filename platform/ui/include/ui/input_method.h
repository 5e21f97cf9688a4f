// The input method of a multi-line edit, through IBus: the keys the box
// receives (typed or synthesised) go to a Japanese engine while it is on,
// the text being converted is shown underlined in the box, and what the
// engine commits is inserted at the cursor. The engine's input mode is set
// through the properties it offers (hiragana, katakana, full-width and
// half-width letters).
// User-interface thread only; the edit must outlive this object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kelva::ui {

class CEdit;

// Conversion-mode bits.
inline constexpr uint32_t IME_CMODE_NATIVE = 0x1;     // kana rather than letters
inline constexpr uint32_t IME_CMODE_KATAKANA = 0x2;   // with NATIVE: katakana
inline constexpr uint32_t IME_CMODE_FULLSHAPE = 0x8;  // full-width letters
inline constexpr uint32_t IME_CMODE_ROMAN = 0x10;     // kana from romaji

class CInputMethod {
  public:
    // Connects the edit to the input method; null, with the reason in
    // *why (CP932), where no IBus daemon answers or it has no Japanese
    // engine.
    static std::unique_ptr<CInputMethod> Attach(CEdit& edit, std::string* why);
    ~CInputMethod();
    CInputMethod(const CInputMethod&) = delete;
    CInputMethod& operator=(const CInputMethod&) = delete;

    // Open: the Japanese engine is on for the box. Opening waits (ten
    // seconds at most) until the engine has started; false when it did not.
    bool IsOpen() const;
    bool Open();
    uint32_t ConversionMode() const;
    void SetConversionMode(uint32_t mode);
    bool HasComposition() const;
    // The text being converted becomes the box's text as it stands.
    void CompleteComposition();
    // The engine's name (for messages and tests).
    std::string EngineName() const;

    struct Impl;

  private:
    explicit CInputMethod(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace kelva::ui
