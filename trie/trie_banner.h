// The library's version banners, written into every new header; the major
// one is compared when a file carries no integer version.
#pragma once

#include "trie.h"

namespace kelva::trie {

inline constexpr char kVersionBanner[] = "@(#)Kelva compressed trie index 1.18";
inline constexpr char kMinorVersionBanner[] = "@(#)Kelva compressed trie index minor 0.3";
inline constexpr char kRcsBanner[] = "@(#)trie_info header revision 1.18.3";

void NewHeader(trie_info* info);

}  // namespace kelva::trie
