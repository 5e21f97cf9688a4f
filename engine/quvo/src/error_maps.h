// The codes of the language processing (LNG_ERROR) and of the synthesis
// (SYT_ERROR) as this library reports them.
#pragma once

#include "qd7mts6.h"

namespace kelva::quvo {

QUVO_ERROR MapLngError(int code);
QUVO_ERROR MapSytError(int code);

}  // namespace kelva::quvo
