// Little-endian fields of a file image (PE images, COFF archives), read
// without reaching past its end: a field beyond the end reads as 0.
#ifndef ADLIB_TESTS_WINDOWS_LITTLE_ENDIAN_H
#define ADLIB_TESTS_WINDOWS_LITTLE_ENDIAN_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace adlib_windows_test {

using Bytes = std::vector<unsigned char>;

inline std::uint32_t U16(const Bytes& b, std::size_t at) {
    return at + 2 <= b.size() ? static_cast<std::uint32_t>(b[at] | b[at + 1] << 8) : 0;
}

inline std::uint32_t U32(const Bytes& b, std::size_t at) {
    return at + 4 <= b.size() ? U16(b, at) | U16(b, at + 2) << 16 : 0;
}

}  // namespace adlib_windows_test

#endif
