// Writes small lexicon files in the packaged lexicon's double-array form,
// so that the reader and the generator are tested without the package.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelva::data::testing {

struct SyntheticToken {
    std::string surface;   // UTF-8
    std::string features;  // the eleven comma-separated fields
    int16_t cost = 0;
};

// The file's bytes: keys in a double array, each key's tokens together.
std::vector<uint8_t> BuildSysDic(const std::vector<SyntheticToken>& tokens);

}  // namespace kelva::data::testing
