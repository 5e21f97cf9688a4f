// The application's one option object: the user's settings as loaded from
// "Option.dat", read by every window that follows them. The application
// object loads it at start-up; until then it holds the defaults.
// User-interface thread only.
#pragma once

#include "foundation/option_data.h"

namespace kelva::foundation {

COptionData& GetAppOptionData();

}  // namespace kelva::foundation
