/*
 * Translates the result codes of the language processing and of the synthesis into the library's
 * own errors. Each source has its own switch because the two number their failures differently: -2
 * means not ready in the first and busy in the second, so a code must go to the map of the source
 * it came from. Neither map keeps state, and a code without a case becomes that source's general
 * error.
 */
#include "error_maps.h"

namespace kelva::quvo {

QUVO_ERROR MapLngError(int code) {
    switch (code) {
        case 0:
            return QUVO_OK;
        case -2:
            return QUVO_ERR_NOT_READY;
        case -3:
            return QUVO_ERR_MEMORY;
        case -4:
            return QUVO_ERR_LNG_DICTIONARY;
        case -5:
            return QUVO_ERR_USERDIC_FORMAT;
        case -6:
            return QUVO_ERR_USERDIC_FULL;
        case -7:
        case -9:
            return QUVO_ERR_SURFACE;
        // These codes share one error, so the exact cause is lost to the caller. -11 falls inside
        // the range but is reported on its own, as a word type error.
        case -8:
        case -10:
        case -12:
        case -13:
        case -14:
        case -15:
        case -16:
        case -17:
            return QUVO_ERR_READING;
        case -11:
            return QUVO_ERR_WORD_TYPE;
        case -18:
            return QUVO_ERR_WRITE;
        case -19:
            return QUVO_ERR_WORD_NOT_FOUND;
        case -20:
            return QUVO_ERR_WORD_EXISTS;
        case -21:
            return QUVO_ERR_ARGUMENT;
        case -22:
        case -23:
            return QUVO_ERR_BUSY;
        // Takes -1 and positive codes too, since 0 alone counts as success.
        default:
            return QUVO_ERR_LNG_OTHER;
    }
}

QUVO_ERROR MapSytError(int code) {
    switch (code) {
        case 0:
            return QUVO_OK;
        case -1:
            return QUVO_ERR_NOT_READY;
        case -2:
            return QUVO_ERR_BUSY;
        case -3:
            return QUVO_ERR_ARGUMENT;
        case -4:
        case -12:
            return QUVO_ERR_WRONG_STATE;
        case -5:
            return QUVO_ERR_MEMORY;
        case -8:
        case -11:
            return QUVO_ERR_WAVEDIC_HEADER;
        case -9:
            return QUVO_ERR_RESOURCE;
        case -10:
            return QUVO_ERR_WAVEDIC_OPEN;
        case -13:
            return QUVO_ERR_MODE;
        case -80:
            return QUVO_ERR_PHRASEDIC_OPEN;
        case -81:
            return QUVO_ERR_PHRASEDIC_FORMAT;
        case -82:
            return QUVO_ERR_NO_PHRASEDIC;
        case -84:
            return QUVO_ERR_PHRASE_UNKNOWN;
        case -85:
            return QUVO_ERR_PHRASE_PIECE_LONG;
        case -86:
            return QUVO_ERR_PHRASE_PIECES;
        case -87:
            return QUVO_ERR_PHRASE_MARKS;
        case -88:
            return QUVO_ERR_PHRASE_PIECE;
        // The cases leave gaps, such as -6, -7 and -83; those codes and positive ones end here.
        default:
            return QUVO_ERR_SYT_OTHER;
    }
}

}  // namespace kelva::quvo
