// Checks of a compressed recording's own structure that libsndfile does
// not make: it reads an Ogg stream past a damaged or missing page (libogg
// skips it, the stated length shrinks to match, and the audio before the
// gap is gone), and it takes a FLAC file's STREAMINFO sample count as the
// end even when frames follow. Both are found here with the format's own
// library: every Ogg page's checksum and sequence (libogg), every FLAC
// frame read, its checksum tested and its samples counted (libFLAC), but
// not decoded: libsndfile decodes the samples once, for the clip.
#ifndef ADLIB_TOOLS_MEDIA_STREAM_CHECK_H
#define ADLIB_TOOLS_MEDIA_STREAM_CHECK_H

#include <cstdint>

#include "base/result.h"
#include "media/recording_input.h"

namespace adlib_tool {

// Done when the Ogg pages are whole and in sequence; else the cause.
Done OggPageFault(InputBytes& bytes);

// Why an Ogg stream whose length libsndfile cannot tell has none: it is
// cut short (its last page cut in the middle, or no page marks the end of
// the stream), or a page is damaged or missing; done when none of these
// is found.
Done OggEndFault(InputBytes& bytes);

// Done when every FLAC frame reads whole with its checksum right and the
// frames hold the `statedFrames` that STREAMINFO states; else the cause.
Done FlacStreamFault(InputBytes& bytes, std::uint64_t statedFrames);

}  // namespace adlib_tool

#endif
