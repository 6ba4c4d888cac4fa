#include "report/page_config.h"

#include "report/spectrogram.h"
#include "rules/wave_rules.h"

namespace adlib_tool {

Json PageConfig() {
    Json config;
    config["rowHeight"] = 48;
    config["overscan"] = 8;
    // key: what the page draws; width: a CSS grid track. The numbers get
    // the width of their longest value (index and id up to 65535) and never
    // wrap; the texts (name, fileName, the prompt's text, the status's
    // reasons and the reviewer's note) share what is left, at least enough
    // for a word or two each, so that every column fits a window 1024 px
    // wide; unit: shown in the heading, so that the cells hold only their
    // numbers. A page whose items have no text leaves that column out.
    const auto column = [](const char* key, const char* label, const char* width, const char* unit = "") {
        return Json{{"key", key}, {"label", label}, {"unit", unit}, {"width", width}};
    };
    config["columns"] = Json::array({
        column("index", "#", "3.4em"),
        column("id", "id", "3.9em"),
        column("name", "name", "minmax(6.5em, 1fr)"),
        column("fileName", "fileName", "minmax(6em, 1fr)"),
        column("text", "text", "minmax(7em, 2fr)"),
        column("format", "format", "3.4em"),
        column("duration", "duration", "3.6em", "s"),
        column("peak", "peak", "3.4em", "dBFS"),
        column("truePeak", "true peak", "3.4em", "dBTP"),
        column("rms", "RMS", "3.4em", "dBFS"),
        column("lufs", "loudness", "3.8em", "LUFS"),
        column("lead", "lead", "3em", "ms"),
        column("trail", "trail", "3em", "ms"),
        column("status", "status", "minmax(5em, 1.5fr)"),
        column("mark", "review", "minmax(5.5em, 1.5fr)"),
        column("wave", "wave", "56px"),
    });
    config["colours"] = {{"ink", "#1d232a"},       {"muted", "#5c6670"},     {"line", "#d9dee3"},
                         {"paper", "#ffffff"},     {"band", "#f5f7f9"},      {"ok", "#1e7d3a"},
                         {"warning", "#a15c00"},   {"failed", "#b3261e"},    {"wave", "#2f6db5"},
                         {"focus", "#0b57d0"},     {"playhead", "#e8114a"},  {"clipped", "#d4001c"},
                         {"silence", "rgba(161, 92, 0, 0.14)"},              {"rerecord", "#b3261e"},
                         {"approved", "#1e7d3a"}};
    // The page's own spectrogram: 512-sample Hann windows every 256
    // samples, 0 to 8 kHz, -100 to 0 dB of a full-scale sine.
    config["spectrogram"] = {{"window", 512}, {"hop", 256}, {"maxHz", adlib::kDeliveredRate / 2}, {"floorDb", kSpectrogramFloorDb},
                             {"ceilingDb", 0}};
    config["sampleRate"] = adlib::kDeliveredRate;
    config["speeds"] = Json::array({0.5, 1, 1.5});
    config["defaultGapMs"] = 150;
    return config;
}

}  // namespace adlib_tool
