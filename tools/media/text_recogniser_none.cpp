// A build without the recogniser (pocketsphinx and its US English model):
// every text is "text not checked: this build has no recogniser".
#include "media/text_recogniser.h"

namespace adlib_tool {

struct TextRecogniser::Decoder {};

bool HaveRecogniser() { return false; }

std::vector<std::string> UnknownWords(const std::vector<std::string>&) { return {}; }

std::string UnknownWordsMessage(const std::vector<std::string>& unknown) {
    std::string listed;
    for (std::size_t i = 0; i < unknown.size(); ++i) listed += (i ? ", '" : "'") + unknown[i] + "'";
    return "the recogniser does not know " + listed;
}

TextRecogniser::TextRecogniser(const std::vector<std::string>&) : status_(Failed(kNoRecogniser)) {}

TextRecogniser::~TextRecogniser() = default;

TextCheck TextRecogniser::Check(const std::int16_t*, std::size_t, const std::string&, std::optional<std::size_t>) {
    TextCheck check;
    check.notChecked = status_.message();
    return check;
}

}  // namespace adlib_tool
