// One analyser session on the sample kernel of the analyser's tests, made
// once per fuzz process in a private folder.
#pragma once

#include <string>

#include "pavo_fixture.h"
#include "qelanlz.h"

namespace kelva::kvo::fuzzing {

struct SampleSession {
    kelva::testing::TempFolder dir{"fuzz"};
    kvo_session session = nullptr;
    SampleSession() {
        std::string profile =
            kelva::pavo::testing::WriteKernelFolder(dir, kelva::pavo::testing::SampleKernelFiles());
        kvo_initdata init{profile.data(), const_cast<char*>("zivadav.idx"), nullptr};
        if (kvo_create_on_initdata(&session, &init)) __builtin_trap();
    }
};

}  // namespace kelva::kvo::fuzzing
