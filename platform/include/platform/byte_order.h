// Loads and stores of little- and big-endian fields in byte buffers, for
// every file format and wire form the system reads or writes. They work on
// any alignment and on any host byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace kelva::platform {

namespace detail {

// Lets in char, signed char, unsigned char and char8_t. std::byte is an enumeration, not an
// integral type, so it is rejected.
template <class Byte>
concept ByteType = sizeof(Byte) == 1 && std::is_integral_v<Byte>;

// The caller must provide sizeof(T) readable bytes at p, as no length is passed to check against.
template <class T, bool kBig, ByteType Byte>
constexpr T Load(const Byte* p) {
    using U = std::make_unsigned_t<T>;
    U v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        // Bytes are taken from the most significant down. For the little-endian bytes 34 12, p[1]
        // comes first and p[0] second, giving 0x1234.
        const size_t at = kBig ? i : sizeof(T) - 1 - i;
        // The cast to uint8_t keeps a negative char from spreading its sign bits over the bytes
        // already gathered. The outer cast narrows the result back after integer promotion.
        v = static_cast<U>(v << 8 | static_cast<uint8_t>(p[at]));
    }
    // The value is gathered unsigned and becomes signed only here, so 0xFFFE read as int16_t is
    // -2.
    return static_cast<T>(v);
}

// Writes the least significant byte first and picks its place by byte order: 0x1234 stored
// big-endian puts 34 at p[1], then 12 at p[0]. The caller provides the room.
template <class T, bool kBig, ByteType Byte>
constexpr void Store(Byte* p, T value) {
    auto v = static_cast<std::make_unsigned_t<T>>(value);
    for (size_t i = 0; i < sizeof(T); ++i) {
        const size_t at = kBig ? sizeof(T) - 1 - i : i;
        p[at] = static_cast<Byte>(static_cast<uint8_t>(v & 0xFF));
        v = static_cast<decltype(v)>(v >> 8);
    }
}

// Grows the buffer first and takes the address afterwards, because resizing can move the contents.
// The buffer's elements must be contiguous and of a byte type.
template <class T, bool kBig, class Buffer>
void Append(Buffer& out, T value) {
    out.resize(out.size() + sizeof(T));
    Store<T, kBig>(&out[out.size() - sizeof(T)], value);
}

}  // namespace detail

// clang-format off
template <detail::ByteType B> constexpr uint16_t LoadLe16(const B* p) { return detail::Load<uint16_t, false>(p); }
template <detail::ByteType B> constexpr uint32_t LoadLe32(const B* p) { return detail::Load<uint32_t, false>(p); }
template <detail::ByteType B> constexpr uint64_t LoadLe64(const B* p) { return detail::Load<uint64_t, false>(p); }
// The bytes FE FF give -2 here and 65534 through LoadLe16.
template <detail::ByteType B> constexpr int16_t LoadLeI16(const B* p) { return detail::Load<int16_t, false>(p); }
template <detail::ByteType B> constexpr int32_t LoadLeI32(const B* p) { return detail::Load<int32_t, false>(p); }
template <detail::ByteType B> constexpr int64_t LoadLeI64(const B* p) { return detail::Load<int64_t, false>(p); }
// The bytes 12 34 give 0x1234 here and 0x3412 through LoadLe16.
template <detail::ByteType B> constexpr uint16_t LoadBe16(const B* p) { return detail::Load<uint16_t, true>(p); }
template <detail::ByteType B> constexpr uint32_t LoadBe32(const B* p) { return detail::Load<uint32_t, true>(p); }
template <detail::ByteType B> constexpr uint64_t LoadBe64(const B* p) { return detail::Load<uint64_t, true>(p); }
template <detail::ByteType B> constexpr int16_t LoadBeI16(const B* p) { return detail::Load<int16_t, true>(p); }
template <detail::ByteType B> constexpr int32_t LoadBeI32(const B* p) { return detail::Load<int32_t, true>(p); }
template <detail::ByteType B> constexpr int64_t LoadBeI64(const B* p) { return detail::Load<int64_t, true>(p); }

// The width comes from the function's name, not from the argument's type: StoreLe32 of 1 always
// writes the four bytes 01 00 00 00.
template <detail::ByteType B> constexpr void StoreLe16(B* p, uint16_t v) { detail::Store<uint16_t, false>(p, v); }
template <detail::ByteType B> constexpr void StoreLe32(B* p, uint32_t v) { detail::Store<uint32_t, false>(p, v); }
template <detail::ByteType B> constexpr void StoreLe64(B* p, uint64_t v) { detail::Store<uint64_t, false>(p, v); }
template <detail::ByteType B> constexpr void StoreBe16(B* p, uint16_t v) { detail::Store<uint16_t, true>(p, v); }
template <detail::ByteType B> constexpr void StoreBe32(B* p, uint32_t v) { detail::Store<uint32_t, true>(p, v); }
template <detail::ByteType B> constexpr void StoreBe64(B* p, uint64_t v) { detail::Store<uint64_t, true>(p, v); }
// clang-format on

// Appends a field to a growing byte buffer (std::vector<uint8_t>,
// std::string, ...). Stores and appends take a signed value as its
// unsigned two's complement.
// clang-format off
template <class Buffer> void AppendLe16(Buffer& out, uint16_t v) { detail::Append<uint16_t, false>(out, v); }
// Adds exactly four bytes at the end and leaves the earlier contents unchanged.
template <class Buffer> void AppendLe32(Buffer& out, uint32_t v) { detail::Append<uint32_t, false>(out, v); }
template <class Buffer> void AppendBe16(Buffer& out, uint16_t v) { detail::Append<uint16_t, true>(out, v); }
template <class Buffer> void AppendBe32(Buffer& out, uint32_t v) { detail::Append<uint32_t, true>(out, v); }
// clang-format on

}  // namespace kelva::platform
