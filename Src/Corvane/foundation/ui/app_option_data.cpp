/*
 * Creates the shared option object on first use and never deletes it, so references stay valid
 * through program exit.
 */
#include "foundation/ui/app_option_data.h"

namespace kelva::foundation {

COptionData& GetAppOptionData() {
    static COptionData* options = new COptionData;
    return *options;
}

}  // namespace kelva::foundation
