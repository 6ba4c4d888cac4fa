/*
 * Turns text into the lower-case words a speaker would say. SpokenWords cuts the text into tokens,
 * and SayToken decides whether each is a word, a number, a decimal, an ordinal or several numbers.
 * SayDigitRun then chooses between a number said as a whole and one said digit by digit. The
 * helpers append to one vector, so the words stay in text order.
 */
#include "media/spoken_text.h"

#include <cstddef>
#include <cstdint>

namespace adlib_tool {
namespace {

const char* const kOnes[] = {"zero",    "one",     "two",       "three",    "four",    "five",   "six",
                             "seven",   "eight",   "nine",      "ten",      "eleven",  "twelve", "thirteen",
                             "fourteen", "fifteen", "sixteen",  "seventeen", "eighteen", "nineteen"};
// The first two entries are never said: SayHundreds takes everything under 20 from kOnes.
const char* const kTens[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
const char* const kScales[] = {"", "thousand", "million", "billion"};
// Numbers up to 999,999,999,999 are said as numbers; longer ones (and
// those with a leading zero, such as "0800") digit by digit.
constexpr std::size_t kLongestNumber = 12;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) {
    // Bytes from 0x80 up belong to UTF-8 sequences, so a character outside ASCII stays whole in
    // its word. The cast is needed where char is signed.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80;
}
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Under 1000, as said: "three hundred twelve".
void SayHundreds(unsigned n, std::vector<std::string>& words) {
    if (n >= 100) {
        words.push_back(kOnes[n / 100]);
        words.push_back("hundred");
        n %= 100;
        // Without this return, 300 would end in "zero".
        if (n == 0) return;
    }
    if (n < 20) {
        words.push_back(kOnes[n]);
        return;
    }
    words.push_back(kTens[n / 10]);
    if (n % 10) words.push_back(kOnes[n % 10]);
}

void SayNumber(std::uint64_t n, std::vector<std::string>& words) {
    if (n == 0) {
        words.push_back("zero");
        return;
    }
    // Groups of three digits, lowest first; four of them hold the 12 digits of kLongestNumber.
    // 1000005 gives 5, 0, 1, 0.
    unsigned groups[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        groups[i] = static_cast<unsigned>(n % 1000);
        n /= 1000;
    }
    for (int i = 3; i >= 0; --i) {
        // An empty group is skipped with its scale word, so 1000005 is "one million five" with no
        // "thousand".
        if (!groups[i]) continue;
        SayHundreds(groups[i], words);
        if (i) words.push_back(kScales[i]);
    }
}

void SayDigits(const std::string& digits, std::vector<std::string>& words) {
    for (char c : digits) words.push_back(kOnes[c - '0']);
}

// Needs at least one digit, since std::stoull throws on an empty string. The length test comes
// before that call and keeps it from overflowing. A lone "0" is still a number, "zero".
void SayDigitRun(const std::string& digits, std::vector<std::string>& words) {
    if (digits.size() > 1 && digits[0] == '0')
        SayDigits(digits, words);
    else if (digits.size() > kLongestNumber)
        SayDigits(digits, words);
    else
        SayNumber(std::stoull(digits), words);
}

// "one" as "first", "twenty" as "twentieth".
std::string Ordinal(const std::string& word) {
    static const char* const irregular[][2] = {{"one", "first"},   {"two", "second"}, {"three", "third"},
                                              {"five", "fifth"},  {"eight", "eighth"}, {"nine", "ninth"},
                                              {"twelve", "twelfth"}};
    // The irregular words go first, as the rules below would make "fiveth" or "eightth" of them.
    for (const auto& pair : irregular)
        if (word == pair[0]) return pair[1];
    if (!word.empty() && word.back() == 'y') return word.substr(0, word.size() - 1) + "ieth";
    return word + "th";
}

// One token of letters, digits and the marks inside them.
void SayToken(std::string token, std::vector<std::string>& words) {
    while (!token.empty() && token.back() == '\'') token.pop_back();
    while (!token.empty() && token.front() == '\'') token.erase(0, 1);
    if (token.empty()) return;
    std::size_t digits = 0;
    while (digits < token.size() && (IsDigit(token[digits]) || token[digits] == ',' || token[digits] == '.')) ++digits;
    const std::string tail = token.substr(digits);
    // Compares with lower case only, which SpokenWords has already applied. The ending is not
    // matched to the number.
    const bool ordinal = tail == "st" || tail == "nd" || tail == "rd" || tail == "th";
    if (digits == 0 || (!tail.empty() && !ordinal)) {
        // A word, or letters and digits together ("h323"): as written, for
        // the dictionary to know or not.
        std::string word;
        for (char c : token)
            if (c != ',' && c != '.') word += c;
        words.push_back(word);
        return;
    }
    std::string number = token.substr(0, digits);
    while (!number.empty() && !IsDigit(number.back())) number.pop_back();
    // Commas between groups of three are thousands ("1,000"); a point is a
    // decimal point, its digits said one by one.
    std::string whole;
    std::string fraction;
    bool inFraction = false;
    bool groupsOfThree = true;
    std::size_t sinceComma = 0;
    bool sawComma = false;
    for (char c : number) {
        if (c == '.' && !inFraction) {
            inFraction = true;
        } else if (c == ',' && !inFraction) {
            // The group before the first comma may have any length, so only later commas test the
            // group they close. The last group has no comma after it and is tested after the loop.
            if (sawComma && sinceComma != 3) groupsOfThree = false;
            sawComma = true;
            sinceComma = 0;
        } else if (IsDigit(c)) {
            (inFraction ? fraction : whole) += c;
            if (!inFraction) ++sinceComma;
        } else {
            // A second point ("1.2.3"): each part on its own.
            SayDigitRun(whole, words);
            whole.clear();
            // The rest is shorter than the token it came from, so the recursion ends.
            SayToken(number.substr(number.find('.') + 1), words);
            return;
        }
    }
    // "12,34,567" fails at its second comma, where only two digits have passed, and is said as 12,
    // 34 and 567. The parts contain no comma, so they cannot come back to this branch.
    if (sawComma && (sinceComma != 3 || !groupsOfThree)) {
        // "1,2": two numbers.
        std::size_t start = 0;
        for (std::size_t i = 0; i <= number.size(); ++i) {
            if (i == number.size() || number[i] == ',') {
                if (i > start) SayToken(number.substr(start, i - start), words);
                start = i + 1;
            }
        }
        return;
    }
    if (whole.empty()) whole = "0";
    const std::size_t first = words.size();
    SayDigitRun(whole, words);
    if (!fraction.empty()) {
        words.push_back("point");
        SayDigits(fraction, words);
    } else if (ordinal && words.size() > first) {
        // Only the last word takes the ordinal form: "162nd" becomes "one hundred sixty second".
        words.back() = Ordinal(words.back());
    }
}

}  // namespace

std::vector<std::string> SpokenWords(const std::string& text) {
    std::vector<std::string> words;
    std::string token;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A typographic apostrophe (U+2019) is an apostrophe.
        if (static_cast<unsigned char>(c) == 0xE2 && i + 2 < text.size() &&
            static_cast<unsigned char>(text[i + 1]) == 0x80 && static_cast<unsigned char>(text[i + 2]) == 0x99) {
            token += '\'';
            i += 2;
            continue;
        }
        // A point or comma stays only between two digits: "1,000" is one token, while "3, 4" is
        // two and a full stop after a word is dropped.
        const bool inside = IsLetter(c) || IsDigit(c) || c == '\'' ||
                            ((c == '.' || c == ',') && !token.empty() && IsDigit(token.back()) &&
                             i + 1 < text.size() && IsDigit(text[i + 1]));
        if (inside) {
            token += Lower(c);
        } else {
            // Two separators in a row bring an empty token here, which SayToken ignores.
            SayToken(token, words);
            token.clear();
        }
    }
    // Text that ends inside a token has no separator to flush it.
    SayToken(token, words);
    return words;
}

std::string SpokenText(const std::string& text) {
    std::string joined;
    for (const std::string& word : SpokenWords(text)) {
        if (!joined.empty()) joined += ' ';
        joined += word;
    }
    return joined;
}

}  // namespace adlib_tool
