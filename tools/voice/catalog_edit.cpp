/*
 * Opens a voice's catalogue, says what rewriting it would lose, and replaces it.
 * OpenCatalogForEdit fills a CatalogEdit with the old file's bytes and records; the caller builds
 * the new record list and hands both to CommitCatalog. The `existed` flag decides whether there is
 * anything to warn about or back up.
 */
#include "voice/catalog_edit.h"

#include <system_error>
#include <utility>

#include "adlib.hpp"
#include "base/count_text.h"
#include "catalog/clip_file_name.h"
#include "catalog/text_escape.h"
#include "voice/build_state.h"

namespace adlib_tool {

namespace fs = std::filesystem;

Result<CatalogEdit> OpenCatalogForEdit(const std::string& voiceDirectory, bool mayBeNew) {
    CatalogEdit edit;
    edit.voice = fs::path(voiceDirectory);
    edit.catalogFile = edit.voice / kCatalogFileName;
    std::error_code error;
    if (!fs::exists(edit.voice, error)) return Failed(voiceDirectory + ": no such folder");
    if (!fs::is_directory(edit.voice, error)) return Failed(voiceDirectory + ": not a folder");
    if (!fs::exists(edit.catalogFile, error)) {
        if (!mayBeNew) return Failed(edit.catalogFile.string() + ": no such file");
        return edit;
    }
    // Stays false on the early return above, where the image is left empty.
    edit.existed = true;
    Result<CatalogFileImage> image = ReadCatalogFile(edit.catalogFile);
    if (!image.ok()) return image.failure();
    edit.image = std::move(image.value());
    return edit;
}

std::optional<std::string> DroppedBytesWarning(const CatalogEdit& edit) {
    if (!edit.existed) return std::nullopt;
    // Two bytes of count come before the records. With 3 records and a file of 2 + 3 *
    // sizeof(AudioItemRecord) + 5 bytes, the warning names 5 bytes.
    const std::size_t counted = 2 + edit.image.records.size() * sizeof(AudioItemRecord);
    if (edit.image.bytes.size() > counted)
        return "the " + Counted(edit.image.bytes.size() - counted, "byte", "bytes") +
               " behind the counted records are not carried over (they stay in " + kCatalogBackupName + ")";
    if (edit.image.statedCount > edit.image.records.size())
        return "the file states " + Counted(edit.image.statedCount, "item", "items") + " but holds only " +
               Counted(edit.image.records.size(), "whole record", "whole records") + "; the count is corrected";
    return std::nullopt;
}

Done CommitCatalog(const CatalogEdit& edit, const std::vector<AudioItemRecord>& records) {
    if (edit.existed) {
        // The tool folder must exist before the backup can be written into it.
        if (Done made = MakeToolFolder(edit.voice); !made.ok())
            return Failed(made.message() + "; audiocfg.dat left as it was");
        // The backup is made from the bytes read at opening, not from a second read. It must
        // succeed before the catalogue is replaced, so each failure up to here returns with the
        // old file untouched.
        if (Done saved = WriteFileReplacing(edit.voice / kCatalogBackupName, edit.image.bytes); !saved.ok())
            return Failed(saved.message() + " (the backup); audiocfg.dat left as it was");
    }
    return WriteFileReplacing(edit.catalogFile, CatalogFileBytes(records));
}

std::string RecordText(const AudioItemRecord& record) {
    return "id " + std::to_string(record.id) + ", name \"" + EscapeBytes(adlib::FieldText(record.name)) +
           "\", file " + EscapeBytes(adlib::FieldText(record.fileName));
}

}  // namespace adlib_tool
