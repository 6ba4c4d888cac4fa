#include "clip/loaded_clip.h"

#include <algorithm>
#include <system_error>

#include "clip/wave_header_probe.h"
#include "rules/wave_rules.h"

namespace adlib_tool {
namespace {

adlib::Result Load(adlib::Clip& clip, bool byReference, const std::string& target, bool whole) {
    return byReference ? clip.loadReference(target.c_str(), whole) : clip.loadFile(target.c_str(), whole);
}

// The bytes of PCM that the file supplies for a clip of this format and
// stated length, `held` bytes lying behind the data chunk's size field:
// one byte of 16-bit PCM each, four for each stored A-law or mu-law code.
std::uint64_t Supplied(std::int32_t formatTag, std::uint32_t pcmLength, std::uint64_t held) {
    if (formatTag == adlib::kTagPcm) return std::min<std::uint64_t>(pcmLength, held);
    return 4 * std::min<std::uint64_t>(pcmLength / 4, held);
}

}  // namespace

adlib::Result LoadedClip::loadReference(const std::string& reference, const std::filesystem::path& hostPath) {
    return load(true, reference, hostPath);
}

adlib::Result LoadedClip::loadFile(const std::string& name, const std::filesystem::path& hostPath) {
    return load(false, name, hostPath);
}

adlib::Bytes LoadedClip::bytes() const {
    if (cut_) return adlib::Bytes{part_.data(), part_.size()};
    return whole_.bytes();
}

adlib::Result LoadedClip::load(bool byReference, const std::string& target, const std::filesystem::path& hostPath) {
    whole_.clear();
    part_.clear();
    cut_ = false;
    formatTag_ = 0;
    pcmLength_ = 0;

    // What lies behind the data chunk's size field, found by the library's
    // own chunk search. Where the file fills the length the library will
    // state, the library loads the clip whole, as the engine would.
    WaveInspection inspection = InspectWave(hostPath);
    headerWarnings_ = std::move(inspection.warnings);
    if (inspection.dataFound && inspection.expectedResult == ADLIB_OK) {
        const std::uint32_t stated = adlib::DeliveredLength(inspection.formatTag, inspection.dataSize);
        if (Supplied(inspection.formatTag, stated, inspection.dataHeld) >= stated) {
            const adlib::Result result = Load(whole_, byReference, target, true);
            if (result != adlib::Result::ok) return result;
            if (whole_.pcmLength() == stated && whole_.formatTag() == inspection.formatTag) {
                formatTag_ = whole_.formatTag();
                pcmLength_ = whole_.pcmLength();
                return result;
            }
            whole_.clear();  // the file changed meanwhile: look again below
        }
    }

    // The library's own statement of the clip, from a streamed open: no
    // block is taken yet.
    adlib::Clip streamed;
    const adlib::Result opened = Load(streamed, byReference, target, false);
    if (opened != adlib::Result::ok) return opened;
    std::uint64_t held = inspection.dataHeld;
    if (!inspection.dataFound) {
        // The walk did not find the chunk: the whole file is an upper bound.
        std::error_code error;
        held = std::filesystem::file_size(hostPath, error);
        if (error) held = 0;
    }
    const std::uint64_t supplied = Supplied(streamed.formatTag(), streamed.pcmLength(), held);
    if (supplied >= streamed.pcmLength()) {
        streamed.clear();
        const adlib::Result result = Load(whole_, byReference, target, true);
        if (result == adlib::Result::ok) {
            formatTag_ = whole_.formatTag();
            pcmLength_ = whole_.pcmLength();
        }
        return result;
    }

    // One request for the part the file holds: it reads the same bytes,
    // and for G.711 expands the same codes as one block, as a whole load.
    part_.resize(static_cast<std::size_t>(supplied));
    const adlib::Result delivered = adlib::ToResult(
        ADLIB_GetAudioSegment(&streamed.raw(), static_cast<std::uint32_t>(supplied), part_.data()));
    if (delivered != adlib::Result::ok) {
        part_.clear();
        return delivered;
    }
    formatTag_ = streamed.formatTag();
    pcmLength_ = streamed.pcmLength();
    cut_ = true;
    return adlib::Result::ok;
}

}  // namespace adlib_tool
