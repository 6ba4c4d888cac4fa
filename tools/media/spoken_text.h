// A prompt's text as it is said, for the recogniser: lower case, numbers
// spelled out ("162" is "one hundred sixty two", "2nd" is "second"),
// punctuation dropped and hyphens and slashes between words made spaces.
// An apostrophe inside a word stays ("party's"), as the dictionary spells
// such words with it.
#ifndef ADLIB_TOOLS_MEDIA_SPOKEN_TEXT_H
#define ADLIB_TOOLS_MEDIA_SPOKEN_TEXT_H

#include <string>
#include <vector>

namespace adlib_tool {

// The words of `text` as they are said. Bytes outside ASCII are kept as
// letters of their word (the dictionary then names the word it lacks).
std::vector<std::string> SpokenWords(const std::string& text);

// The words joined by single spaces.
std::string SpokenText(const std::string& text);

}  // namespace adlib_tool

#endif
