#include "media/conform_options_text.h"

#include <cstdio>

#include "base/wave_formats.h"

namespace adlib_tool {

std::string ConformOptionsText(const ConformOptions& options) {
    // "conform=3" names this way of converting; a change that alters the
    // bytes written for the same choices raises it, so builds redo clips.
    // (2: --loudness measures the clip as written, after --trim; 3: --trim
    // follows the noise floor, and the findings about the recording are
    // kept, so a clip made before them is made and measured again.)
    std::string text = std::string("conform=3 format=") +
                       (options.formatChosen ? FormatWord(WaveTagOf(options.format)) : "default") + " channel=";
    text += options.channel.mix ? std::string("mix") : std::to_string(options.channel.index + 1);
    text += options.trim ? " trim=1" : " trim=0";
    if (options.trim && options.trimBelowDbfs) {
        char number[32];
        std::snprintf(number, sizeof number, "%.17g", *options.trimBelowDbfs);
        text += std::string(" trimBelow=") + number;
    }
    text += " loudness=";
    if (options.loudnessLufs) {
        char number[32];
        std::snprintf(number, sizeof number, "%.17g", *options.loudnessLufs);
        text += number;
    } else {
        text += "none";
    }
    text += options.dither ? " dither=1" : " dither=0";
    // The noise limit changes no byte, but it changes the findings kept.
    if (options.minSnrDb != kDefaultMinSnrDb) {
        char number[32];
        std::snprintf(number, sizeof number, "%.17g", options.minSnrDb);
        text += std::string(" minSnr=") + number;
    }
    return text;
}

}  // namespace adlib_tool
