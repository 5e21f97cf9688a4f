/*
 * Builds the call table once, on first use; its entries follow the struct's member order.
 */
#include "phrase_insertion.h"

namespace kelva::quvo {

const PhraseInsertionCalls& PhraseInsertion() {
    static const PhraseInsertionCalls calls = {
        HMK_setPhraseDic, HMK_checkParam, HMK_generatePcmStart, HMK_generatePcm, HMK_generatePcmStop,
    };
    return calls;
}

}  // namespace kelva::quvo
