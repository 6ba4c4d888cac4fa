/*
 * Parses a copy of the whole file in memory, without having Windows load the image. The headers
 * lead to the section table, which must be complete before either directory is followed: addresses
 * in the directories are relative to the loaded image, and only that table turns them into file
 * offsets. A header that does not fit ends the parse early, with the reason left in the result.
 */
#include "pe_image.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "little_endian.h"

namespace adlib_windows_test {
namespace {

// The order differs from the 40-byte section header, which stores the virtual size (offset 8)
// before the address (12) and the raw size (16) before the raw offset (20).
struct Section {
    std::uint32_t virtualAddress;
    std::uint32_t virtualSize;
    std::uint32_t rawOffset;
    std::uint32_t rawSize;
};

// File offset of a relative virtual address, or 0 when no section holds it.
std::size_t FileOffset(const std::vector<Section>& sections, std::uint32_t rva) {
    for (const Section& s : sections) {
        // Either size can be the larger: the raw size is padded to the file alignment, while the
        // virtual size also counts zero-filled data that the file leaves out.
        const std::uint32_t extent = s.virtualSize > s.rawSize ? s.virtualSize : s.rawSize;
        if (rva >= s.virtualAddress && rva < s.virtualAddress + extent) {
            // With virtualAddress 0x2000 and rawOffset 0x600, rva 0x2010 gives 0x610.
            return static_cast<std::size_t>(rva - s.virtualAddress) + s.rawOffset;
        }
    }
    // 0 can stand for "none" because the file's own header lies there.
    return 0;
}

std::string StringAt(const Bytes& b, std::size_t at) {
    std::string text;
    while (at < b.size() && b[at] != 0) text += static_cast<char>(b[at++]);
    return text;
}

}  // namespace

PeDirectories ReadPeDirectories(const std::filesystem::path& image) {
    PeDirectories result;
    std::ifstream in(image, std::ios::binary);
    const Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened leaves b empty and ends here as well. The 0x40 bytes make
    // room for the field at 0x3C that is read next.
    if (b.size() < 0x40 || b[0] != 'M' || b[1] != 'Z') {
        result.problem = "no MZ header";
        return result;
    }
    const std::size_t pe = U32(b, 0x3C);
    if (U32(b, pe) != 0x00004550) {
        result.problem = "no PE signature";
        return result;
    }
    const std::size_t coff = pe + 4;
    result.machine = U16(b, coff);
    const std::uint32_t sectionCount = U16(b, coff + 2);
    const std::uint32_t optionalSize = U16(b, coff + 16);
    const std::size_t optional = coff + 20;
    // The data directories start 96 bytes into a PE32 (32-bit) optional
    // header and 112 bytes into a PE32+ (64-bit) one, whose image base and
    // stack and heap sizes are 8 bytes wide; entry 0 is the export
    // directory, entry 1 the import directory.
    std::size_t directoryOffset = 0;
    switch (U16(b, optional)) {
        case 0x10B: directoryOffset = 96; break;
        case 0x20B: directoryOffset = 112; break;
        default:
            result.problem = "neither a PE32 nor a PE32+ image";
            return result;
    }
    const std::size_t directories = optional + directoryOffset;
    const std::uint32_t exportRva = U32(b, directories);
    const std::uint32_t importRva = U32(b, directories + 8);

    std::vector<Section> sections;
    // The section table follows the optional header, whose length varies, so the length stated in
    // the image is used.
    const std::size_t table = optional + optionalSize;
    for (std::uint32_t i = 0; i < sectionCount; ++i) {
        const std::size_t s = table + 40 * static_cast<std::size_t>(i);
        sections.push_back({U32(b, s + 12), U32(b, s + 8), U32(b, s + 20), U32(b, s + 16)});
    }

    if (exportRva != 0) {
        const std::size_t dir = FileOffset(sections, exportRva);
        if (dir == 0) {
            result.problem = "export directory outside every section";
            return result;
        }
        const std::uint32_t functionCount = U32(b, dir + 20);
        const std::uint32_t nameCount = U32(b, dir + 24);
        const std::size_t names = FileOffset(sections, U32(b, dir + 32));
        const std::size_t ordinals = FileOffset(sections, U32(b, dir + 36));
        std::vector<bool> named(functionCount, false);
        for (std::uint32_t i = 0; i < nameCount; ++i) {
            result.exportedNames.push_back(StringAt(b, FileOffset(sections, U32(b, names + 4 * i))));
            // The ordinal table holds indexes into the function table, without the ordinal base.
            const std::uint32_t ordinal = U16(b, ordinals + 2 * i);
            if (ordinal < functionCount) named[ordinal] = true;
        }
        const std::size_t functions = FileOffset(sections, U32(b, dir + 28));
        for (std::uint32_t i = 0; i < functionCount; ++i) {
            // A zero address marks an unused slot, such as a gap in the ordinals, and not an
            // export.
            if (!named[i] && U32(b, functions + 4 * i) != 0) {
                // With an ordinal base of 5 at dir + 16, slot i = 2 is reported as "7".
                result.exportsByOrdinalOnly.push_back(std::to_string(U32(b, dir + 16) + i));
            }
        }
    }

    if (importRva != 0) {
        const std::size_t first = FileOffset(sections, importRva);
        // 20-byte descriptors, ended by one that is all zero; the name RVA
        // is at offset 12.
        for (std::size_t d = first; first != 0 && d + 20 <= b.size(); d += 20) {
            const std::uint32_t nameRva = U32(b, d + 12);
            if (nameRva == 0) break;
            result.importedDlls.push_back(StringAt(b, FileOffset(sections, nameRva)));
        }
    }
    result.valid = true;
    return result;
}

std::filesystem::path ProgramFolder() {
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return std::filesystem::path(std::wstring(buffer, length)).parent_path();
}

}  // namespace adlib_windows_test
