// Writes "audiocfg.dat" files from a description, including the broken
// shapes a catalogue can arrive in: fields without NUL, junk behind a NUL,
// trailing bytes, a count that lies and files cut off anywhere.
#ifndef ADLIB_TESTS_CATALOG_FIXTURE_H
#define ADLIB_TESTS_CATALOG_FIXTURE_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adlib.h"
#include "temp_dir.h"

namespace adlib_test {

// A record with zero-filled fields. A name of 32 or more bytes (a file name
// of 256 or more) fills its field completely and so leaves it without NUL.
AudioItemRecord MakeRecord(std::uint16_t id, const std::string& name, const std::string& fileName);

struct CatalogDescription {
    std::vector<AudioItemRecord> records;
    // The count field; the number of records when not given.
    std::optional<std::uint16_t> count = std::nullopt;
    // Bytes behind the last record.
    std::vector<unsigned char> trailing = {};
    // Cuts the finished file to this many bytes.
    std::optional<std::size_t> truncateTo = std::nullopt;
};

std::vector<unsigned char> CatalogBytes(const CatalogDescription& description);

// Writes the catalogue as "audiocfg.dat" directly in `dir`.
std::filesystem::path WriteCatalog(const TempDir& dir, const CatalogDescription& description);

// A record buffer filled with a pattern, to show that a lookup that finds
// nothing leaves every byte alone.
AudioItemRecord PatternRecord();
bool SameBytes(const AudioItemRecord& a, const AudioItemRecord& b);

// Writes a file that opens but is no WAVE file. Loading it as a clip gives
// ADLIB_ERR_UNSUPPORTED_FORMAT, so a load tells apart "this path was
// opened" from ADLIB_ERR_OPEN_FAILED without any real audio.
std::filesystem::path WriteProbeFile(const TempDir& dir, const std::string& relative);

// Creates nested folders below `dir` and returns the innermost one as a
// string of exactly `length` characters (host separators, no trailing one).
std::string MakeDirectoryOfLength(const TempDir& dir, std::size_t length);

// The same path with every '/' turned into a backslash: the form the
// catalogue keeps, which the library's file layer maps back on POSIX hosts.
std::string BackslashForm(std::string path);

// The helpers below call the library and so stay inline: each test
// executable compiles them against the library it links (shared or static).

// The result of loading `name` as a streamed clip, with the clip cleared
// again at once.
inline std::int32_t LoadAndClear(const char* name) {
    AudioClip clip{};
    const std::int32_t result = ADLIB_LoadAudio(name, &clip, 0);
    ADLIB_ClearAudio(&clip);
    return result;
}

// The catalogue is process-wide: every test that loads one frees it again,
// whatever it asserted on the way.
class CatalogTest : public ::testing::Test {
protected:
    void TearDown() override { ADLIB_FreeAudioItems(); }

    // Writes the catalogue into the test's own directory and loads it.
    std::int32_t LoadCatalog(const CatalogDescription& description) {
        WriteCatalog(dir_, description);
        return ADLIB_LoadAudioItems(dir_.str().c_str());
    }

    TempDir dir_;
};

}  // namespace adlib_test

#endif
