// The items' blocks of a page, held on the disk until their place in the
// page is reached. The blocks come after the table's rows, and the rows
// need every clip's loudness (each row is judged against the voice's
// median); the blocks need only their own clip. So each block is written
// here as soon as its clip is measured, and the report keeps only what the
// rows need, instead of every clip's plots.
//
// The spool is an unnamed temporary file in the page's own folder (where
// the system has O_TMPFILE; elsewhere the system's temporary file), so
// that nothing is left whatever ends the report, and a disk that cannot
// hold the blocks could not have held the page either.
#ifndef ADLIB_TOOLS_REPORT_BLOCK_SPOOL_H
#define ADLIB_TOOLS_REPORT_BLOCK_SPOOL_H

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string_view>

#include "base/replacing_file.h"

namespace adlib_tool {

class BlockSpool {
public:
    explicit BlockSpool(const std::filesystem::path& folder);
    ~BlockSpool();
    BlockSpool(const BlockSpool&) = delete;
    BlockSpool& operator=(const BlockSpool&) = delete;

    // Appends; a failure is kept (the first), and told by CopyInto.
    void Write(std::string_view bytes);

    // Appends everything written so far to `page`, about `pieceBytes` at a
    // time, calling `afterPiece` after each; each piece's room in the
    // spool is given back once it is copied. A failure of the spool or of
    // the copy is the page's failure to be written, noted on `page`.
    void CopyInto(ReplacingFile& page, std::uint64_t pieceBytes, const std::function<void()>& afterPiece);

private:
    std::FILE* file_ = nullptr;
    int error_ = 0;  // the first failure's errno; -1 when no errno told it
};

}  // namespace adlib_tool

#endif
