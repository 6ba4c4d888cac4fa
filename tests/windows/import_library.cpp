#include "import_library.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "little_endian.h"

namespace adlib_windows_test {
namespace {

// The NUL-terminated string at b[at], not reaching past end.
std::string StringAt(const Bytes& b, std::size_t at, std::size_t end, std::size_t& next) {
    std::string text;
    while (at < end && b[at] != 0) text += static_cast<char>(b[at++]);
    next = at + 1;
    return text;
}

// The name the loader looks up, from the symbol and the name type, as
// MSVC's linker derives it.
std::string ImportName(const std::string& symbol, unsigned nameType) {
    std::string name = symbol;
    if (nameType == 2 || nameType == 3) {
        if (!name.empty() && (name[0] == '?' || name[0] == '@' || name[0] == '_')) name.erase(0, 1);
    }
    if (nameType == 3) {
        const std::size_t at = name.find('@');
        if (at != std::string::npos) name.erase(at);
    }
    return nameType == 0 ? std::string() : name;
}

// A COFF object's machine type, whether it holds code, and whether its
// symbol table holds the absolute symbol "@feat.00" with bit 0 set, the
// mark by which 32-bit objects say that they keep to safe exception
// handling. The 20-byte header: machine, section count, time stamp, symbol
// table offset, symbol count, optional header size; then the 40-byte
// section headers (characteristics at offset 36) and 18-byte symbols, each
// with an 8-byte name.
CoffObject ReadCoffObject(const Bytes& b, std::size_t body, std::size_t end) {
    CoffObject object;
    object.machine = U16(b, body);
    const std::uint32_t sectionCount = U16(b, body + 2);
    const std::size_t sections = body + 20 + U16(b, body + 16);
    for (std::uint32_t i = 0; i < sectionCount; ++i) {
        const std::uint32_t characteristics = U32(b, sections + 40 * std::size_t{i} + 36);
        // IMAGE_SCN_CNT_CODE or IMAGE_SCN_MEM_EXECUTE
        if ((characteristics & 0x20u) != 0 || (characteristics & 0x20000000u) != 0) {
            object.holdsCode = true;
        }
    }
    const std::size_t symbols = body + U32(b, body + 8);
    const std::uint32_t count = U32(b, body + 12);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t symbol = symbols + 18 * static_cast<std::size_t>(i);
        if (symbol + 18 > end) break;
        if (std::string(b.begin() + static_cast<std::ptrdiff_t>(symbol),
                        b.begin() + static_cast<std::ptrdiff_t>(symbol + 8)) == "@feat.00") {
            object.safeSehMark = (U32(b, symbol + 8) & 1) != 0;
        }
        i += b[symbol + 17];  // auxiliary records follow the symbol
    }
    return object;
}

}  // namespace

ImportLibrary ReadImportLibrary(const std::filesystem::path& library) {
    ImportLibrary result;
    std::ifstream in(library, std::ios::binary);
    if (!in) {
        result.problem = "cannot open " + library.string();
        return result;
    }
    const Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const char kMagic[] = "!<arch>\n";
    if (b.size() < 8 || std::string(b.begin(), b.begin() + 8) != kMagic) {
        result.problem = "not an ar archive";
        return result;
    }
    // Members: a 60-byte header (its size field, decimal, at offset 48 and
    // 10 bytes wide), then the body, padded to an even offset.
    for (std::size_t at = 8; at < b.size();) {
        if (at + 60 > b.size() || b[at + 58] != '`' || b[at + 59] != '\n') {
            result.problem = "broken member header at offset " + std::to_string(at);
            return result;
        }
        const std::string sizeField(b.begin() + static_cast<std::ptrdiff_t>(at + 48),
                                    b.begin() + static_cast<std::ptrdiff_t>(at + 58));
        const std::size_t size = std::strtoul(sizeField.c_str(), nullptr, 10);
        const std::size_t body = at + 60;
        const std::size_t end = body + size;
        if (end > b.size()) {
            result.problem = "member at offset " + std::to_string(at) + " runs past the end";
            return result;
        }
        // A short import object: signature 0, 0xFFFF, then version,
        // machine, time stamp, data size, ordinal or hint, and the type
        // word (bits 0-1 type, bits 2-4 name type); then the symbol and the
        // DLL name. Every other member is a symbol table or a COFF object.
        if (size >= 20 && U16(b, body) == 0 && U16(b, body + 2) == 0xFFFF) {
            ShortImport entry;
            entry.machine = U16(b, body + 6);
            const std::uint32_t word = U16(b, body + 18);
            entry.type = word & 3;
            entry.nameType = (word >> 2) & 7;
            std::size_t next = 0;
            entry.symbol = StringAt(b, body + 20, end, next);
            entry.dll = StringAt(b, next, end, next);
            entry.importName = ImportName(entry.symbol, entry.nameType);
            if (body + 20 + U32(b, body + 12) > end) {
                result.problem = "short import object larger than its member: " + entry.symbol;
                return result;
            }
            result.imports.push_back(entry);
        } else if (b[at] != '/') {
            // Not the symbol tables ("/") or the long names ("//"): a COFF
            // object, such as the import descriptor.
            result.objects.push_back(ReadCoffObject(b, body, end));
        }
        at = end + (end & 1);
    }
    result.valid = true;
    return result;
}

}  // namespace adlib_windows_test
