/*
 * Words the result of a take's text check for people and stores it as one field of text that can
 * be read back. The field is a row of escaped elements parted by bars, eight fixed ones and then
 * one for each aligned word. Writer and reader agree by position alone, so a change to one needs
 * the same change in the other. Equality goes through the same field.
 */
#include "voice/kept_text_check.h"

#include <sstream>

#include "catalog/text_escape.h"

namespace adlib_tool {
namespace {

const char* VerdictName(TextVerdict verdict) {
    switch (verdict) {
        case TextVerdict::Matches: return "matches";
        case TextVerdict::MayNotMatch: return "may-not-match";
        case TextVerdict::NotChecked: break;
    }
    return "not-checked";
}

// Looks the name up through VerdictName, so both directions share one table. An unknown name gives
// none rather than "not-checked".
std::optional<TextVerdict> VerdictNamed(const std::string& name) {
    for (TextVerdict verdict : {TextVerdict::Matches, TextVerdict::MayNotMatch, TextVerdict::NotChecked})
        if (name == VerdictName(verdict)) return verdict;
    return std::nullopt;
}

// Elements joined by '|', each escaped and a '|' in one stored as \x7C;
// the field as a whole is escaped again by nothing (it holds no tab).
std::string Joined(const std::vector<std::string>& elements) {
    std::string text;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (i) text += '|';
        for (char c : EscapeBytes(elements[i])) text += c == '|' ? std::string("\\x7C") : std::string(1, c);
    }
    return text;
}

// Cuts at the bars before it unescapes, so that a stored \x7C is not taken for a separator:
// "a\x7Cb|c" gives "a|b" and "c". Empty elements are kept, and an empty text gives one empty
// element.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> elements;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = text.find('|', start);
        elements.push_back(UnescapeBytes(text.substr(start, bar - start)));
        if (bar == std::string::npos) return elements;
        start = bar + 1;
    }
}

// Seconds and scores to the millisecond and hundredth, as text that reads back.
std::string Decimal(double value, int decimals) {
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(decimals);
    out << value;
    return out.str();
}

// The number must fill the whole text: "1.50" is taken, "1.50x" and an empty text are refused.
bool ReadDouble(const std::string& text, double& value) {
    std::istringstream in(text);
    in >> value;
    return !text.empty() && in && in.peek() == std::char_traits<char>::eof();
}

}  // namespace

// Compared as stored, so a score or time matches once rounded: 0.501 and 0.504 both read "0.50". A
// check just made can thus equal the one read back from the state.
bool KeptTextCheck::operator==(const KeptTextCheck& other) const {
    return KeptTextCheckField(*this) == KeptTextCheckField(other);
}

std::string SoundsLikeText(const KeptTextCheck& kept) {
    if (!kept.check.soundsLike) return {};
    return "#" + std::to_string(kept.soundsLikeId) + ": " + kept.soundsLikeText;
}

std::string KeptTextCheckMessage(const KeptTextCheck& kept) {
    switch (kept.check.verdict) {
        case TextVerdict::Matches:
            return {};
        case TextVerdict::NotChecked:
            return "text not checked: " + kept.check.notChecked;
        case TextVerdict::MayNotMatch:
            break;
    }
    std::string message = kWordsMayNotMatch;
    if (kept.check.soundsLike) message += "; sounds like " + SoundsLikeText(kept);
    return message;
}

std::optional<RecordingFinding> TextCheckFinding(const KeptTextCheck& kept) {
    const TextCheck& check = kept.check;
    // A build that cannot check, or was told not to, finds nothing.
    if (check.verdict == TextVerdict::Matches || check.notChecked == kNoRecogniser) return std::nullopt;
    RecordingFinding finding;
    finding.kind = check.verdict == TextVerdict::MayNotMatch ? "text-mismatch" : "text-not-checked";
    finding.text = KeptTextCheckMessage(kept);
    if (check.aligned) finding.figures.push_back({"textScore", check.score});
    return finding;
}

std::string KeptTextCheckField(const KeptTextCheck& kept) {
    const TextCheck& check = kept.check;
    // The order is the format: ReadKeptTextCheck takes elements 0 to 7 by index and everything
    // from 8 on as words. Without a better fit, elements 5 and 6 stay empty but keep their places.
    std::vector<std::string> elements = {kept.key,
                                         VerdictName(check.verdict),
                                         check.notChecked,
                                         check.aligned ? "1" : "0",
                                         Decimal(check.score, 2),
                                         check.soundsLike ? std::to_string(*check.soundsLike) : std::string(),
                                         check.soundsLike ? std::to_string(kept.soundsLikeId) : std::string(),
                                         kept.soundsLikeText};
    for (const AlignedWord& word : check.words)
        elements.push_back(word.word + " " + Decimal(word.start, 3) + " " + Decimal(word.end, 3));
    return Joined(elements);
}

std::optional<KeptTextCheck> ReadKeptTextCheck(const std::string& field) {
    const std::vector<std::string> elements = Split(field);
    if (elements.size() < 8) return std::nullopt;
    KeptTextCheck kept;
    kept.key = elements[0];
    const std::optional<TextVerdict> verdict = VerdictNamed(elements[1]);
    if (!verdict || kept.key.empty()) return std::nullopt;
    kept.check.verdict = *verdict;
    kept.check.notChecked = elements[2];
    kept.check.aligned = elements[3] == "1";
    if (!ReadDouble(elements[4], kept.check.score)) return std::nullopt;
    // An empty element 5 means no better fit, and 6 and 7 are then not looked at. The id is
    // checked before it is narrowed to 16 bits, where 65537 would turn into 1.
    if (!elements[5].empty()) {
        std::size_t line = 0;
        unsigned long id = 0;
        std::istringstream lineIn(elements[5]), idIn(elements[6]);
        if (!(lineIn >> line) || !(idIn >> id) || id > 0xFFFF) return std::nullopt;
        kept.check.soundsLike = line;
        kept.soundsLikeId = static_cast<std::uint16_t>(id);
        kept.soundsLikeText = elements[7];
    }
    for (std::size_t i = 8; i < elements.size(); ++i) {
        // Parted at white space, as in "hello 0.120 0.480", so a word must hold no space itself.
        // One word that does not read back rejects the whole field.
        std::istringstream in(elements[i]);
        AlignedWord word;
        if (!(in >> word.word >> word.start >> word.end)) return std::nullopt;
        kept.check.words.push_back(word);
    }
    return kept;
}

}  // namespace adlib_tool
