// COptionData: every per-user option, in six groups, stored in
// "Option.dat" in the user data folder. Whole loads and saves are
// serialised between the program's instances by the named mutex
// "mutex_Kelva_OptionFile". The groups are read and changed in place.
// Not thread-safe.
#pragma once

#include "foundation/option_groups.h"
#include "foundation/profile_file.h"

namespace kelva::foundation {

class COptionData : public CProfileFile {
  public:
    COptionData() = default;
    ~COptionData() override = default;

    // Takes the folder (ending in "/"); the file is "Option.dat" in it.
    void SetPath(std::string_view folder) override;
    void SetDefaults();

    // Reads every stored field; a missing file or key gives the built-in
    // default. Fields that are not stored keep their values, except the
    // menu flags, which follow the pattern. A scroll speed outside 1 … 100
    // and a zoom of 0 give their defaults; so does any numeric value whose
    // text is not a number. Speed and volume are kept in 0 … 9, the
    // auto-scan interval in 2 … 60, the dwell time in 3 … 60, the focus
    // frame width in 1 … 20 and the colour-set number at -1 or above.
    // Returns true.
    bool Load();
    // Writes every stored field as one replacement of the file. A scroll
    // speed from 0 to 100 already in the file is left as it is. False when
    // the file could not be written (it then keeps its old content).
    bool Save();

    CCvOptionColorSizeData m_colorSize;
    CCvOptionHiraganaData m_hiragana;
    CCvOptionSpeechData m_speech;
    CCvOptionSupportData m_support;
    CCvOptionMenuData m_menu;
    CCvOptionEtcData m_etc;
};

}  // namespace kelva::foundation
