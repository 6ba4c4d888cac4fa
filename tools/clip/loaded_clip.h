// A clip as the library's whole load delivers it, but never more than the
// file holds. A file may declare a data chunk of gigabytes and hold a few
// bytes of it; the library's whole load then gives the declared length,
// all but those bytes silence. The tool measures, embeds and writes only
// the part the file supplies: it asks the library for a whole load where
// the file fills it, and otherwise streams the part that is there.
#ifndef ADLIB_TOOLS_CLIP_LOADED_CLIP_H
#define ADLIB_TOOLS_CLIP_LOADED_CLIP_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "adlib.hpp"
#include "base/result.h"

namespace adlib_tool {

class LoadedClip {
public:
    // `hostPath` is the file the library opens for the reference or name
    // (clip_paths.h), looked at to learn how much it holds.
    adlib::Result loadReference(const std::string& reference, const std::filesystem::path& hostPath);
    adlib::Result loadFile(const std::string& name, const std::filesystem::path& hostPath);

    std::int32_t formatTag() const { return formatTag_; }
    // The length the library states for the clip, whether the file holds
    // it all or not.
    std::uint32_t pcmLength() const { return pcmLength_; }
    // The delivered PCM that the file supplies: all pcmLength() bytes, or
    // fewer where the file holds less than its data chunk declares.
    adlib::Bytes bytes() const;
    adlib::Samples samples() const { return adlib::SamplesOf(bytes()); }
    // Whether bytes() is shorter than pcmLength().
    bool cutShort() const { return cut_; }
    // The warnings of the look at the file's header that the load made
    // (clip_report.h's ClipWarnings), for a refused clip too.
    const Warnings& headerWarnings() const { return headerWarnings_; }

private:
    adlib::Result load(bool byReference, const std::string& target, const std::filesystem::path& hostPath);

    adlib::Clip whole_;
    std::vector<unsigned char> part_;
    bool cut_ = false;
    Warnings headerWarnings_;
    std::int32_t formatTag_ = 0;
    std::uint32_t pcmLength_ = 0;
};

}  // namespace adlib_tool

#endif
