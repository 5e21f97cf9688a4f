// The sessions' test fixture: a kernel folder with the sample files, a
// session on its shared kernel, and an analysis through the exports.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pavo_fixture.h"
#include "qelanlz.h"
#include "session.h"

namespace kelva::kvo::testing {

using pavo::testing::Sjis;

// A kernel folder with the sample files and a profile.
struct Folder {
    kelva::testing::TempFolder dir{"kvo"};
    std::string profile;
    explicit Folder(const pavo::testing::KernelFiles& files = pavo::testing::SampleKernelFiles(),
                    const char8_t* extra = u8"") {
        profile = pavo::testing::WriteKernelFolder(dir, files, extra);
    }
    kvo_initdata Init(const char* user = nullptr) {
        return kvo_initdata{profile.data(), const_cast<char*>("zivadav.idx"),
                            const_cast<char*>(user)};
    }
};

// A session on the shared kernel of a folder, destroyed at the end.
struct SharedSession {
    Folder folder;
    kvo_session s = nullptr;
    explicit SharedSession(
        const pavo::testing::KernelFiles& files = pavo::testing::SampleKernelFiles())
        : folder(files) {
        kvo_initdata init = folder.Init(files.userWords.empty() ? nullptr : "user.idx");
        EXPECT_EQ(kvo_create_on_initdata(&s, &init), 0);
    }
    ~SharedSession() {
        if (s) {
            EXPECT_EQ(kvo_destroy(s), 0);
        }
    }
};

// The words of an analysis through the exports: "surface/pos" joined by
// " ", or "status N" on failure.
inline std::string Analyse(kvo_session s, const char8_t* text, int maximum = 1024) {
    std::string buffer = Sjis(text);
    buffer.push_back('\0');
    kvo_morph list = nullptr;
    int status = kvo_analyze_string(s, buffer.data(), maximum, &list);
    if (status) return "status " + std::to_string(status);
    std::string out;
    kvo_morph m = nullptr;
    kvo_get_first_morph(s, list, &m);
    for (; m; kvo_get_next_morph_list(s, m, &m)) {
        char lex[512];
        int length = 0, pos = 0;
        kvo_morph_lex(s, m, lex, &length);
        EXPECT_EQ(size_t(length), std::strlen(lex));
        kvo_morph_pos_code(s, m, &pos);
        if (!out.empty()) out += " ";
        out += std::string(lex) + "/" + std::to_string(pos);
    }
    return out;
}

}  // namespace kelva::kvo::testing
