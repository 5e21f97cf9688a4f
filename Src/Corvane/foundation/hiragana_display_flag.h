// One yes/no value telling a window whether to show its labels in hiragana.
#pragma once

#include <cstdint>

namespace kelva::foundation {

class CHiraganaDisplayFlag {
  public:
    CHiraganaDisplayFlag() = default;
    virtual ~CHiraganaDisplayFlag() = default;

    int32_t GetFlag() const { return m_flag; }
    int32_t SetFlag(int32_t value) { return m_flag = value; }
    // "する" when the value is not 0, else "しない".
    const char* GetFlagText() const { return m_flag ? "する" : "しない"; }

  private:
    int32_t m_flag = 0;  // 1 = labels in hiragana
};

}  // namespace kelva::foundation
