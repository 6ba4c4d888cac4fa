/*
 * adlib.hpp: a header-only C++17 companion to adlib.h.
 *
 * It wraps the C interface in a few small types and adds nothing to the
 * library's exports: everything here is inline and calls the eleven
 * ADLIB_ functions.
 *
 *   adlib::CatalogLoad   the process-wide catalogue, freed when it ends
 *   adlib::Clip          one clip, move-only, cleared when it ends
 *   adlib::ClipStream    a streamed clip that hands out segments
 *   adlib::Result        the result codes, with names and explanations
 *
 * Samples are handed out as views of int16_t over the library's own
 * little-endian bytes; the hosts adlib builds for are little-endian.
 */
#ifndef ADLIB_HPP
#define ADLIB_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "adlib.h"

namespace adlib {

enum class Result : std::int32_t {
    ok = ADLIB_OK,
    alreadyLoaded = ADLIB_ERR_ALREADY_LOADED,
    noMemory = ADLIB_ERR_NO_MEMORY,
    noDataChunk = ADLIB_ERR_NO_DATA_CHUNK,
    unsupportedFormat = ADLIB_ERR_UNSUPPORTED_FORMAT,
    nameUnresolved = ADLIB_ERR_NAME_UNRESOLVED,
    invalidPath = ADLIB_ERR_INVALID_PATH,
    openFailed = ADLIB_ERR_OPEN_FAILED,
};

inline Result ToResult(std::int32_t code) { return static_cast<Result>(code); }

// The code's name as adlib.h spells it; "ADLIB_ERR_UNKNOWN" for a number
// the library never returns.
inline const char* ResultName(Result result) {
    switch (result) {
        case Result::ok: return "ADLIB_OK";
        case Result::alreadyLoaded: return "ADLIB_ERR_ALREADY_LOADED";
        case Result::noMemory: return "ADLIB_ERR_NO_MEMORY";
        case Result::noDataChunk: return "ADLIB_ERR_NO_DATA_CHUNK";
        case Result::unsupportedFormat: return "ADLIB_ERR_UNSUPPORTED_FORMAT";
        case Result::nameUnresolved: return "ADLIB_ERR_NAME_UNRESOLVED";
        case Result::invalidPath: return "ADLIB_ERR_INVALID_PATH";
        case Result::openFailed: return "ADLIB_ERR_OPEN_FAILED";
    }
    return "ADLIB_ERR_UNKNOWN";
}

// One line that says what the code means.
inline const char* ResultExplanation(Result result) {
    switch (result) {
        case Result::ok: return "success";
        case Result::alreadyLoaded: return "a catalogue is already loaded; free it first";
        case Result::noMemory: return "a memory block could not be allocated";
        case Result::noDataChunk: return "the WAVE file ends before its \"data\" chunk";
        case Result::unsupportedFormat:
            return "not a RIFF/WAVE file in an accepted format (16 kHz 16-bit PCM, 8 kHz A-law or mu-law)";
        case Result::nameUnresolved: return "the clip reference names no catalogue item";
        case Result::invalidPath: return "the directory is empty or too long, or the completed path is too long";
        case Result::openFailed: return "the file could not be opened for reading";
    }
    return "a result code the library does not define";
}

// A read-only run of values, in the manner of std::span (C++17 has none).
template <typename T>
struct View {
    const T* data = nullptr;
    std::size_t size = 0;

    const T* begin() const { return data; }
    const T* end() const { return data + size; }
    const T& operator[](std::size_t i) const { return data[i]; }
    bool empty() const { return size == 0; }
};

using Samples = View<std::int16_t>;
using Bytes = View<unsigned char>;

// The 16-bit samples in a run of PCM bytes; an odd last byte is left out.
inline Samples SamplesOf(Bytes bytes) {
    return Samples{reinterpret_cast<const std::int16_t*>(bytes.data), bytes.size / 2};
}

// The text of a NUL-terminated field, never reaching past the field.
template <std::size_t N>
std::string_view FieldText(const char (&field)[N]) {
    const void* nul = std::memchr(field, '\0', N);
    return std::string_view(field, nul ? static_cast<const char*>(nul) - field : N);
}

// Loads the one catalogue for the life of the object and frees it then.
// Only one may succeed at a time, as the library keeps one catalogue.
class CatalogLoad {
public:
    explicit CatalogLoad(const char* directory) : result_(ToResult(ADLIB_LoadAudioItems(directory))) {}
    ~CatalogLoad() {
        if (result_ == Result::ok) ADLIB_FreeAudioItems();
    }
    CatalogLoad(const CatalogLoad&) = delete;
    CatalogLoad& operator=(const CatalogLoad&) = delete;

    Result result() const { return result_; }
    bool loaded() const { return result_ == Result::ok; }
    std::int32_t count() const { return ADLIB_GetAudioItemCount(); }

    // Record `index`, or false when there is none.
    bool item(std::int32_t index, AudioItemRecord& record) const {
        return ADLIB_GetAudioItem(index, &record) != 0;
    }

private:
    Result result_;
};

// One clip, owning what a load placed in it. Loading again clears it
// first, as does the end of its life.
class Clip {
public:
    Clip() = default;
    ~Clip() { clear(); }
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;
    Clip(Clip&& other) noexcept : raw_(other.raw_) { other.forget(); }
    Clip& operator=(Clip&& other) noexcept {
        if (this != &other) {
            clear();
            raw_ = other.raw_;
            other.forget();
        }
        return *this;
    }

    // A clip reference: "@name", "#id" or a file name.
    Result loadReference(const char* reference, bool whole) {
        clear();
        return ToResult(ADLIB_LoadAudioEx(reference, &raw_, whole ? 1 : 0));
    }
    // A file name, completed against the catalogue directory.
    Result loadFile(const char* name, bool whole) {
        clear();
        return ToResult(ADLIB_LoadAudio(name, &raw_, whole ? 1 : 0));
    }
    void clear() { ADLIB_ClearAudio(&raw_); }

    bool isWhole() const { return raw_.pcmBuffer != nullptr; }
    bool isStreaming() const { return raw_.stream != nullptr; }
    std::int32_t formatTag() const { return raw_.formatTag; }
    std::uint32_t pcmLength() const { return raw_.pcmLength; }

    // The whole clip's PCM; empty unless the clip was loaded whole.
    Bytes bytes() const { return isWhole() ? Bytes{raw_.pcmBuffer, raw_.pcmLength} : Bytes{}; }
    Samples samples() const { return SamplesOf(bytes()); }

    AudioClip& raw() { return raw_; }
    const AudioClip& raw() const { return raw_; }

private:
    void forget() {
        raw_.stream = nullptr;
        raw_.pcmBuffer = nullptr;
    }
    AudioClip raw_{};
};

// A streamed clip, delivered in segments until its pcmLength is reached.
// A-law and mu-law clips yield 4 output bytes per stored byte, so their
// requests are rounded down to a multiple of 4: a request for fewer than
// 4 bytes (or for 0 bytes of any clip) delivers nothing and consumes
// nothing, so a loop until done() needs a request of at least 4 bytes.
class ClipStream {
public:
    Result openReference(const char* reference) {
        const Result result = clip_.loadReference(reference, false);
        remaining_ = result == Result::ok ? clip_.pcmLength() : 0;
        return result;
    }
    Result openFile(const char* name) {
        const Result result = clip_.loadFile(name, false);
        remaining_ = result == Result::ok ? clip_.pcmLength() : 0;
        return result;
    }

    bool done() const { return remaining_ == 0; }
    std::uint32_t remaining() const { return remaining_; }
    const Clip& clip() const { return clip_; }

    // The next segment, of at most `bytes` bytes; `segment` stays valid
    // until the next call.
    Result next(std::uint32_t bytes, Bytes& segment) {
        std::uint32_t request = bytes < remaining_ ? bytes : remaining_;
        if (clip_.formatTag() != 1) request -= request % 4;
        buffer_.resize(request);
        const Result result = ToResult(ADLIB_GetAudioSegment(&clip_.raw(), request, buffer_.data()));
        if (result != Result::ok) {
            segment = Bytes{};
            return result;
        }
        remaining_ -= request;
        segment = Bytes{buffer_.data(), request};
        return result;
    }

private:
    Clip clip_;
    std::uint32_t remaining_ = 0;
    std::vector<unsigned char> buffer_;
};

}  // namespace adlib

#endif /* ADLIB_HPP */
