// The limits of adlib.h in the forms that code checks them: the library
// sizes its buffers by them, and the tool refuses what would pass them
// before the library sees it.
#ifndef ADLIB_RULES_LIMITS_H
#define ADLIB_RULES_LIMITS_H

#include <cstddef>
#include <cstdint>

#include "adlib.h"

namespace adlib {

// A path, its NUL included, fits in kPathBufferSize bytes: at most
// kMaxPathLength bytes of path.
constexpr std::uint32_t kPathBufferSize = ADLIB_PATH_BUFFER;
constexpr std::size_t kMaxPathLength = ADLIB_PATH_BUFFER - 1;

// The longest directory argument, without a trailing backslash (the
// library appends one, which the stored directory's room counts).
constexpr std::size_t kMaxDirectoryLength = ADLIB_MAX_DIRECTORY - 1;

// A record's name and file name end with their NUL inside their fields.
constexpr std::size_t kMaxNameLength = sizeof(AudioItemRecord::name) - 1;
constexpr std::size_t kMaxFileNameLength = sizeof(AudioItemRecord::fileName) - 1;

// The count of "audiocfg.dat" and each record's id have 16 bits.
constexpr std::uint32_t kMaxItemCount = UINT16_MAX;
constexpr std::uint32_t kMaxItemId = UINT16_MAX;

}  // namespace adlib

#endif
