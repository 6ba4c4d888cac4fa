// How a clip's loudness was found. Gated: EBU R128's integrated loudness,
// which needs one 400 ms block above its gate. Ungated: a clip shorter
// than one block gets the K-weighted mean square over its whole length
// (BS.1770 without gating). Silent: nothing above -70 LUFS either way.
// (Apart from the meter, so that conform's results name it without
// libebur128's header.)
#ifndef ADLIB_TOOLS_MEDIA_LOUDNESS_METHOD_H
#define ADLIB_TOOLS_MEDIA_LOUDNESS_METHOD_H

namespace adlib_tool {

enum class LoudnessMethod { Gated, Ungated, Silent };

}  // namespace adlib_tool

#endif
