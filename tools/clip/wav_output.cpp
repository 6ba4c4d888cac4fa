/*
 * Sends PCM either to a ReplacingFile or to standard output, chosen once by whether file_ is null.
 * Standard output keeps its own failure state, and its first failure stops all later writing.
 */
#include "clip/wav_output.h"

#include <cerrno>
#include <cstring>

namespace adlib_tool {

PcmOutput::PcmOutput(const std::string& target, const ReplaceOptions& options) {
    if (target != "-") file_ = std::make_unique<ReplacingFile>(target, options);
    // Standard output is in binary mode since the tool started.
}

bool PcmOutput::isOpen() const { return file_ == nullptr || file_->isOpen(); }

void PcmOutput::write(const void* bytes, std::size_t count) {
    if (file_) {
        file_->Write(bytes, count);
        return;
    }
    // Cleared so that a failure is not explained by an older error; if it stays 0, failure() gives
    // no cause.
    errno = 0;
    if (count != 0 && !failed_ && std::fwrite(bytes, 1, count, stdout) != count) {
        failed_ = true;
        error_ = errno;
    }
}

bool PcmOutput::finish() {
    if (file_) return file_->Commit().empty();
    errno = 0;
    // fwrite may only have filled a buffer, so a full disk can first show here.
    if (!failed_ && std::fflush(stdout) != 0) {
        failed_ = true;
        error_ = errno;
    }
    return !failed_;
}

std::string PcmOutput::failure() const {
    if (file_) return file_->failure();
    return failed_ ? "standard output: cannot write" + (error_ ? ": " + std::string(std::strerror(error_)) : "") : "";
}

}  // namespace adlib_tool
