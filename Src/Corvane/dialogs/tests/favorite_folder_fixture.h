// A private favourites folder for a test, with the user data and runtime
// folders of its own that the store's logs and lock use.
#pragma once

#include <string>

#include "testing/test_support.h"

namespace kelva::dialogs {

struct FavoriteFolderFixture {
    kelva::testing::PrivateRuntimeFolder runtime;
    kelva::testing::TempFolder data{"favorites-data"};
    kelva::testing::ScopedEnv dataHome{"XDG_DATA_HOME", data.Path().c_str()};
    kelva::testing::TempFolder files{"favorites"};
    std::string folder = files.Path() + "/";
};

}  // namespace kelva::dialogs
