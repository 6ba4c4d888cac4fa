/*
 * Works on the raw argv rather than on CLI11's parse results, so it can judge a command line that
 * failed to parse. NamedSubcommand picks the command, UnknownOptions collects what that command
 * does not know, and UnknownOptionAdvice turns one such option into one line by trying guesses in
 * a fixed order: a value spelled as an option, a near spelling, another command's option. Nothing
 * is kept between calls; the names and values are asked of the CLI::App each time, so the advice
 * follows the commands as they are registered.
 */
#include "commands/parse_advice.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace adlib_tool {
namespace {

// strtod has to consume the whole text, so "-3" and "-1e3" are values while "-3x" is not. It also
// reads "-inf" and "-nan", which therefore count as values too.
bool IsNumber(const std::string& text) {
    if (text.size() < 2) return false;
    char* end = nullptr;
    (void)std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

// Named subcommands only: CLI11 keeps option groups as nameless ones.
std::vector<CLI::App*> Subcommands(CLI::App& app) {
    return app.get_subcommands([](const CLI::App* sub) { return !sub->get_name().empty(); });
}

std::vector<CLI::Option*> NamedOptions(CLI::App& command) {
    return command.get_options(
        [](const CLI::Option* option) { return !option->get_lnames().empty() || !option->get_snames().empty(); });
}

// The values an option takes, where it takes a fixed set: a CLI11
// IsMember check ("{text,json}"), or a type name that lists them
// ("pcm16|mulaw|alaw").
std::vector<std::string> FixedValues(CLI::Option& option) {
    std::string list;
    // The index has no bound of its own: get_validator throws once it passes the last validator,
    // and that ends the loop.
    for (int i = 0;; ++i) {
        CLI::Validator* validator = nullptr;
        try {
            validator = option.get_validator(i);
        } catch (const CLI::OptionNotFound&) {
            break;
        }
        if (validator == nullptr) break;
        const std::string description = validator->get_description();
        if (description.size() > 2 && description.front() == '{' && description.back() == '}') {
            list = description.substr(1, description.size() - 2);
            std::replace(list.begin(), list.end(), ',', '|');
            break;
        }
    }
    if (list.empty() && option.get_type_name().find('|') != std::string::npos) list = option.get_type_name();
    std::vector<std::string> values;
    std::size_t start = 0;
    // "text|json" gives "text" up to the bar at 4, then "json" from 5 with the missing bar clamped
    // to 9; start becomes 10 and the loop ends. The empty test keeps an option without a list from
    // yielding one empty value.
    while (!list.empty() && start <= list.size()) {
        const std::size_t bar = std::min(list.find('|', start), list.size());
        values.push_back(list.substr(start, bar - start));
        start = bar + 1;
    }
    return values;
}

std::string StripDashes(const std::string& option) {
    const std::size_t first = option.find_first_not_of('-');
    return first == std::string::npos ? std::string() : option.substr(first);
}

// "--format json" for "--json" where --format takes json.
std::string ValueSpelledAsOption(CLI::App& command, const std::string& word) {
    for (CLI::Option* option : NamedOptions(command)) {
        if (option->get_lnames().empty()) continue;
        for (const std::string& value : FixedValues(*option))
            if (value == word) return "--" + option->get_lnames().front() + " " + value;
    }
    return {};
}

// The command's long option nearest to `word` in spelling, when it is near
// enough to be a slip (or `word` begins only that one), else empty.
std::string NearestOption(CLI::App& command, const std::string& word) {
    std::string nearest;
    std::size_t best = std::numeric_limits<std::size_t>::max();
    std::vector<std::string> extending;
    for (CLI::Option* option : NamedOptions(command)) {
        for (const std::string& name : option->get_lnames()) {
            const std::size_t distance = SpellingDistance(word, name);
            if (distance < best) {
                best = distance;
                nearest = name;
            }
            // Gathered apart from the distance, since a shortened word can be far off: "out" is
            // three insertions from "output".
            if (name.compare(0, word.size(), word) == 0) extending.push_back(name);
        }
    }
    // One slip in a short word, two in a longer one.
    const std::size_t allowed = word.size() <= 4 ? 1 : 2;
    if (!nearest.empty() && best <= allowed) return "--" + nearest;
    // A beginning shared by two or more long names is ambiguous and gets no advice.
    if (extending.size() == 1 && word.size() >= 2) return "--" + extending.front();
    return {};
}

}  // namespace

CLI::App* NamedSubcommand(CLI::App& app, int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!argument.empty() && argument[0] == '-') continue;
        for (CLI::App* sub : Subcommands(app))
            if (sub->check_name(argument)) return sub;
        // The first plain word decides: when it is no subcommand, later words are not tried.
        return nullptr;
    }
    return nullptr;
}

std::vector<std::string> UnknownOptions(CLI::App& command, int argc, const char* const* argv) {
    std::vector<std::string> unknown;
    int i = 1;
    while (i < argc && !command.check_name(argv[i])) ++i;
    // Starts after the subcommand's own name; when argv does not hold that name, i is already argc
    // and the list stays empty.
    for (++i; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--") break;
        if (argument.size() < 2 || argument[0] != '-' || IsNumber(argument)) continue;
        // "--name=VALUE" and "-xVALUE" are the option --name and -x.
        const std::string name =
            argument[1] == '-' ? argument.substr(0, argument.find('=')) : argument.substr(0, 2);
        if (command.get_option_no_throw(name) == nullptr) unknown.push_back(name);
    }
    return unknown;
}

std::string UnknownOptionAdvice(CLI::App& app, CLI::App& command, const std::string& unknown) {
    const std::string said = unknown + ": no such option";
    const std::string word = StripDashes(unknown);
    // A short option such as "-x" skips both guesses and is only looked for in the other commands.
    if (unknown.size() > 2 && unknown[1] == '-' && !word.empty()) {
        if (const std::string spelled = ValueSpelledAsOption(command, word); !spelled.empty())
            return said + "; use " + spelled;
        if (const std::string nearest = NearestOption(command, word); !nearest.empty())
            return said + "; did you mean " + nearest + "?";
    }
    std::string others;
    for (CLI::App* sub : Subcommands(app)) {
        if (sub == &command || sub->get_option_no_throw(unknown) == nullptr) continue;
        others += (others.empty() ? "" : ", ") + sub->get_name();
    }
    if (!others.empty()) return said + " of " + command.get_name() + "; it is an option of " + others;
    return said;
}

std::size_t SpellingDistance(const std::string& a, const std::string& b) {
    // Optimal string alignment: three rows of the table.
    std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            // Two swapped neighbours cost one step instead of two substitutions: "jsno" is 1 away
            // from "json". The test on i keeps the row called before from being read until it
            // holds a real row.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                current[j] = std::min(current[j], before[j - 2] + 1);
        }
        // After both swaps before holds row i-1, previous holds row i and current is free to be
        // overwritten. That is why the result is read from previous, also when a is empty and no
        // row was computed.
        before.swap(previous);
        previous.swap(current);
    }
    return previous[b.size()];
}

}  // namespace adlib_tool
