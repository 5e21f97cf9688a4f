/*
 * Packs option flags and a user name into one fixed 264-byte block and unpacks such a block again,
 * refusing one of another size or without a NUL in the name.
 */
#include "foundation/instance_notice.h"

#include <algorithm>
#include <cstring>

namespace kelva::foundation {

std::string MakeInstanceNotice(uint32_t flags, const std::string& userName) {
    std::string notice(kInstanceNoticeSize, '\0');
    for (int i = 0; i < 4; ++i) notice[i] = static_cast<char>((flags >> (8 * i)) & 0xFF);
    size_t length = std::min(userName.size(), kInstanceNoticeNameSize - 1);
    // find gives npos when the name has no NUL, so min then keeps the length.
    length = std::min(length, userName.find('\0'));
    std::memcpy(notice.data() + 4, userName.data(), length);
    return notice;
}

std::optional<InstanceNotice> ParseInstanceNotice(std::string_view bytes) {
    if (bytes.size() != kInstanceNoticeSize) return std::nullopt;
    const char* name = bytes.data() + 4;
    const void* end = std::memchr(name, '\0', kInstanceNoticeNameSize);
    if (end == nullptr) return std::nullopt;
    uint32_t flags = 0;
    // Without the unsigned char step a byte of 0x80 could sign-extend and set every higher bit.
    for (int i = 0; i < 4; ++i)
        flags |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return InstanceNotice{flags, std::string(name, static_cast<const char*>(end))};
}

}  // namespace kelva::foundation
