#include "app_option_data.h"

COptionData& GetAppOptionData() {
    static COptionData* options = new COptionData;
    return *options;
}
