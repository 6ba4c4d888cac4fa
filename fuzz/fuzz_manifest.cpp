// The listing parser of `make-catalog` and `build`: the input's first byte
// chooses a catalogue listing or a voice manifest, the rest is its text.
// Whatever the text, every record the parser accepts is sound (fields that
// fit with their NUL, a manifest's file names inside the voice), each
// record comes with its line (and a manifest's with its source), errors
// name lines that exist, and a catalogue record shown by ListingLine reads
// back to the same bytes, as a manifest line's settings written out read
// back to the same settings.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "catalog/catalog_listing.h"
#include "catalog/clip_file_name.h"
#include "catalog/manifest_settings.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

bool SameRecord(const AudioItemRecord& a, const AudioItemRecord& b) {
    return a.id == b.id && std::memcmp(a.name, b.name, sizeof a.name) == 0 &&
           std::memcmp(a.fileName, b.fileName, sizeof a.fileName) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool manifest = (data[0] & 1) != 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const adlib_tool::Listing listing = adlib_tool::ParseListing(
        text, manifest ? adlib_tool::ListingKind::Manifest : adlib_tool::ListingKind::Catalog);

    // Counted with memchr: a byte loop here would cost the instrumented
    // build more than the parse.
    std::size_t lineCount = 0;
    for (const char* at = text.data(); (at = static_cast<const char*>(std::memchr(
                                            at, '\n', static_cast<std::size_t>(text.data() + text.size() - at)))) != nullptr;
         ++at)
        ++lineCount;
    lineCount += !text.empty() && text.back() != '\n';
    Require(listing.items.size() <= 65535);
    for (const adlib_tool::ListingError& error : listing.errors) Require(error.line >= 1 && error.line <= lineCount);

    for (std::size_t i = 0; i < listing.items.size(); ++i) {
        const adlib_tool::ListedItem& item = listing.items[i];
        const AudioItemRecord& record = item.record;
        Require(item.line >= 1 && item.line <= lineCount);
        Require(i == 0 || item.line > listing.items[i - 1].line);
        Require(std::memchr(record.name, '\0', sizeof record.name) != nullptr);
        Require(std::memchr(record.fileName, '\0', sizeof record.fileName) != nullptr);
        Require(record.fileName[0] != '\0');
        if (manifest) {
            Require(!item.source.empty() && item.source.find('\0') == std::string::npos);
            Require(adlib_tool::CheckVoiceFileName(record.fileName).ok());
            // A line's settings written out read back the same, as `add`
            // writes them into a manifest.
            const std::string line = "1\tn\ts\t" + adlib_tool::SettingColumns(item.settings) + "\n";
            const adlib_tool::Listing read = adlib_tool::ParseListing(line, adlib_tool::ListingKind::Manifest);
            Require(read.errors.empty() && read.items.size() == 1 && read.items[0].settings == item.settings);
        } else {
            // A catalogue's line has no recording and sets nothing.
            Require(item.source.empty() && item.settings == adlib_tool::LineSettings{});
        }
        // Shown and read back, as `list --format tsv | make-catalog` does.
        const adlib_tool::Listing again = adlib_tool::ParseListing(adlib_tool::ListingLine(record));
        Require(again.errors.empty() && again.items.size() == 1);
        AudioItemRecord clean{};
        clean.id = record.id;
        std::memcpy(clean.name, record.name, std::strlen(record.name));
        std::memcpy(clean.fileName, record.fileName, std::strlen(record.fileName));
        Require(SameRecord(again.items[0].record, clean));
    }
    return 0;
}
