#include "media/text_recogniser.h"

#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <unordered_set>

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include "media/narrowband.h"
#include "media/spoken_text.h"

namespace adlib_tool {
namespace {

// The model's folder, as the build found it (pocketsphinx-en-us).
const std::string kModel = ADLIB_RECOGNISER_MODEL;
const std::string kAcousticModel = kModel + "/en-us";
const std::string kDictionary = kModel + "/cmudict-en-us.dict";
constexpr double kFrameSeconds = 0.01;  // the decoder's frame rate: 100 a second
// A search takes the decoder's beams when it is made. The take's own
// sentence is searched with the wide defaults, so that a take of unusual
// voice still aligns; the phone loop, which any sound fits, and the
// grammar of all texts, which only has to tell the sentences apart, with
// narrow ones (half the time; the same error rates on real prompts).
constexpr double kPhoneLoopBeam = 1e-10;
constexpr double kAllTextsBeam = 1e-30;

// The dictionary's words, read once: "word" and "word(2)" for a second
// pronunciation are one word.
const std::unordered_set<std::string>& DictionaryWords() {
    static const std::unordered_set<std::string> words = [] {
        std::unordered_set<std::string> found;
        std::ifstream in(kDictionary);
        std::string line;
        while (std::getline(in, line)) {
            const std::size_t end = line.find_first_of(" \t(");
            if (end != 0 && end != std::string::npos) found.insert(line.substr(0, end));
        }
        return found;
    }();
    return words;
}

// pocketsphinx logs to standard error unless told otherwise. Its log is
// one for the process: it is turned off once, before the first decoder is
// made ("-logfn" would open and close the shared log file in every
// decoder's set-up, which races between workers).
void SilenceTheLog() {
    static std::once_flag once;
    std::call_once(once, [] { err_set_logfp(nullptr); });
}

// A JSGF grammar of one or more sentences of known words.
std::string Grammar(const std::vector<std::string>& sentences) {
    std::string grammar = "#JSGF V1.0;\ngrammar take;\npublic <take> = ";
    for (std::size_t i = 0; i < sentences.size(); ++i) {
        if (i) grammar += " | ";
        grammar += "( " + sentences[i] + " )";
    }
    return grammar + ";\n";
}

// The phone loop: any sequence of the model's phones, each a word of its
// own in the decoder's dictionary. This version's allphone search (all
// triphones under a phone language model) costs about 200 ms a second of
// speech even with narrow beams; the loop, decoded by the same search as
// the grammars, costs a tenth of that, and its score is on the same scale
// as theirs.
constexpr const char* kPhones[] = {"AA", "AE", "AH", "AO", "AW", "AY", "B",  "CH", "D",  "DH",
                                   "EH", "ER", "EY", "F",  "G",  "HH", "IH", "IY", "JH", "K",
                                   "L",  "M",  "N",  "NG", "OW", "OY", "P",  "R",  "S",  "SH",
                                   "T",  "TH", "UH", "UW", "V",  "W",  "Y",  "Z",  "ZH"};

std::string PhoneLoop(ps_decoder_t* ps) {
    std::string grammar = "#JSGF V1.0;\ngrammar phones;\npublic <phones> = ( ";
    const std::size_t count = sizeof kPhones / sizeof kPhones[0];
    for (std::size_t i = 0; i < count; ++i) {
        // No dictionary word starts with an underscore.
        std::string word = "__";
        for (const char* c = kPhones[i]; *c; ++c) word += static_cast<char>(*c - 'A' + 'a');
        // The decoder's search is rebuilt once, after the last word.
        ps_add_word(ps, word.c_str(), kPhones[i], i + 1 == count);
        grammar += (i ? " | " : "") + word;
    }
    return grammar + " )*;\n";
}

// Makes a grammar's search with beams of its own.
bool SetGrammar(ps_decoder_t* ps, const char* name, const std::string& grammar, double beams) {
    cmd_ln_t* config = ps_get_config(ps);
    const double beam = cmd_ln_float_r(config, "-beam");
    const double phoneBeam = cmd_ln_float_r(config, "-pbeam");
    cmd_ln_set_float_r(config, "-beam", beams);
    cmd_ln_set_float_r(config, "-pbeam", beams);
    const bool made = ps_set_jsgf_string(ps, name, grammar.c_str()) >= 0;
    cmd_ln_set_float_r(config, "-beam", beam);
    cmd_ln_set_float_r(config, "-pbeam", phoneBeam);
    return made;
}

bool AllKnown(const std::vector<std::string>& words) {
    const auto& dictionary = DictionaryWords();
    for (const std::string& word : words)
        if (!dictionary.count(word)) return false;
    return !words.empty();
}

// Digital silence (runs of exact zeros, as synthesisers and gates leave)
// has no energy for the decoder's logarithms, and its cepstra then throw
// the utterance's mean off: the words beside it no longer fit. Noise of
// about a bit, the same for every run, gives it some (a single bit of it
// was not enough for every clean synthetic take).
std::vector<std::int16_t> Dithered(const std::int16_t* samples, std::size_t count) {
    std::vector<std::int16_t> out(samples, samples + count);
    std::uint32_t noise = 12345;
    const auto uniform = [&noise] {  // -1, 0 or 1
        noise = noise * 1664525u + 1013904223u;
        return static_cast<int>((noise >> 16) % 3) - 1;
    };
    for (std::int16_t& sample : out) {
        // Triangular noise of two steps either way, as a dithered
        // quantiser leaves it.
        const int value = sample + uniform() + uniform();
        sample = static_cast<std::int16_t>(value > 32767 ? 32767 : value < -32768 ? -32768 : value);
    }
    return out;
}

struct Decoded {
    bool ok = false;
    std::string hypothesis;
    long long acoustic = 0;  // the sum of the segments' acoustic scores
    int frames = 0;
    std::vector<AlignedWord> words;
};

}  // namespace

struct TextRecogniser::Decoder {
    ps_decoder_t* ps = nullptr;
    bool haveAllTexts = false;
    // The voice's spoken texts, each with the first line that has it.
    std::map<std::string, std::size_t> lineOfText;
    std::vector<std::size_t> lineOf;  // of each index given: its first line with the same words
    ~Decoder() {
        if (ps) ps_free(ps);
    }

    Decoded Run(const char* search, const std::int16_t* samples, std::size_t count, bool wantWords) {
        Decoded out;
        if (ps_set_search(ps, search) < 0) return out;
        if (ps_start_utt(ps) < 0) return out;
        if (ps_process_raw(ps, samples, count, FALSE, TRUE) < 0) {
            ps_end_utt(ps);
            return out;
        }
        if (ps_end_utt(ps) < 0) return out;
        out.frames = ps_get_n_frames(ps);
        int32 best = 0;
        const char* hyp = ps_get_hyp(ps, &best);
        if (!hyp) return out;
        out.hypothesis = hyp;
        for (ps_seg_t* seg = ps_seg_iter(ps); seg; seg = ps_seg_next(seg)) {
            int32 acoustic = 0, language = 0, backoff = 0;
            ps_seg_prob(seg, &acoustic, &language, &backoff);
            out.acoustic += acoustic;
            if (!wantWords) continue;
            const char* word = ps_seg_word(seg);
            if (!word || word[0] == '<' || word[0] == '[' || word[0] == '+') continue;  // silence and fillers
            int start = 0, end = 0;
            ps_seg_frames(seg, &start, &end);
            std::string name = word;
            if (const std::size_t open = name.find('('); open != std::string::npos) name.erase(open);
            out.words.push_back({name, start * kFrameSeconds, (end + 1) * kFrameSeconds});
        }
        out.ok = true;
        return out;
    }
};

bool HaveRecogniser() { return true; }

std::vector<std::string> UnknownWords(const std::vector<std::string>& words) {
    const auto& dictionary = DictionaryWords();
    std::vector<std::string> unknown;
    std::set<std::string> named;
    for (const std::string& word : words)
        if (!dictionary.count(word) && named.insert(word).second) unknown.push_back(word);
    return unknown;
}

std::string UnknownWordsMessage(const std::vector<std::string>& unknown) {
    std::string listed;
    for (std::size_t i = 0; i < unknown.size(); ++i) listed += (i ? ", '" : "'") + unknown[i] + "'";
    return "the recogniser does not know " + listed;
}

TextRecogniser::TextRecogniser(const std::vector<std::string>& voiceTexts) : decoder_(new Decoder) {
    SilenceTheLog();
    if (DictionaryWords().empty()) {
        status_ = Failed("the recogniser's dictionary is missing: " + kDictionary);
        return;
    }
    std::vector<std::string> settings = {"-hmm", kAcousticModel, "-dict", kDictionary,
                                         "-remove_silence", "no", "-remove_noise", "no", "-cmn", "batch"};
    // The Gaussians of every frame: scoring every second one only (-ds 2)
    // saves a fifth of the time at the same equal-error rates on real
    // prompts, but a clean take of its own words then fails to align.
    std::vector<char*> argv;
    for (std::string& setting : settings) argv.push_back(&setting[0]);
    cmd_ln_t* config = cmd_ln_parse_r(nullptr, ps_args(), static_cast<int32>(argv.size()), argv.data(), TRUE);
    if (!config) {
        status_ = Failed("the recogniser's settings are refused");
        return;
    }
    decoder_->ps = ps_init(config);
    cmd_ln_free_r(config);  // the decoder holds its own reference
    if (!decoder_->ps) {
        status_ = Failed("the recogniser's model cannot be loaded: " + kAcousticModel);
        return;
    }
    const bool loopMade = SetGrammar(decoder_->ps, "phones", PhoneLoop(decoder_->ps), kPhoneLoopBeam);
    if (!loopMade) {
        status_ = Failed("the recogniser refuses its phone loop");
        return;
    }
    std::vector<std::string> sentences;
    decoder_->lineOf.resize(voiceTexts.size());
    for (std::size_t i = 0; i < voiceTexts.size(); ++i) {
        const std::vector<std::string> words = SpokenWords(voiceTexts[i]);
        const std::string spoken = SpokenText(voiceTexts[i]);
        decoder_->lineOf[i] = i;
        if (!AllKnown(words)) continue;
        const auto [entry, added] = decoder_->lineOfText.emplace(spoken, i);
        decoder_->lineOf[i] = entry->second;
        if (added) sentences.push_back(spoken);
    }
    // With one text only there is no other line to find.
    if (sentences.size() > 1)
        decoder_->haveAllTexts = SetGrammar(decoder_->ps, "texts", Grammar(sentences), kAllTextsBeam);
}

TextRecogniser::~TextRecogniser() = default;

TextCheck TextRecogniser::Check(const std::int16_t* samples, std::size_t count, const std::string& text,
                                std::optional<std::size_t> own) {
    TextCheck check;
    if (!status_.ok()) {
        check.notChecked = status_.message();
        return check;
    }
    const std::vector<std::string> words = SpokenWords(text);
    if (words.empty()) {
        check.notChecked = "the text has no words";
        return check;
    }
    if (const std::vector<std::string> unknown = UnknownWords(words); !unknown.empty()) {
        check.notChecked = UnknownWordsMessage(unknown);
        return check;
    }
    if (IsNarrowband(samples, count)) {
        check.notChecked = kNarrowband;
        return check;
    }
    const std::string spoken = SpokenText(text);
    if (ps_set_jsgf_string(decoder_->ps, "own", Grammar({spoken}).c_str()) < 0) {
        check.notChecked = "the recogniser refuses the text's grammar";
        return check;
    }
    const std::vector<std::int16_t> take = Dithered(samples, count);
    samples = take.data();
    const Decoded aligned = decoder_->Run("own", samples, count, true);
    std::string found;
    for (const AlignedWord& word : aligned.words) found += (found.empty() ? "" : " ") + word.word;
    check.aligned = aligned.ok && aligned.frames > 0 && found == spoken;
    const Decoded phones = decoder_->Run("phones", samples, count, false);
    if (check.aligned && phones.ok) {
        check.score = static_cast<double>(aligned.acoustic - phones.acoustic) / aligned.frames;
        check.words = aligned.words;
    }
    if (decoder_->haveAllTexts) {
        const Decoded best = decoder_->Run("texts", samples, count, false);
        const auto line = decoder_->lineOfText.find(best.hypothesis);
        const std::optional<std::size_t> ownLine =
            own && *own < decoder_->lineOf.size() ? std::optional<std::size_t>(decoder_->lineOf[*own]) : std::nullopt;
        const bool another = line != decoder_->lineOfText.end() && best.hypothesis != spoken &&
                             (!ownLine || line->second != *ownLine);
        // Better than the take's own words by the acoustic score, or its
        // own did not fit at all.
        if (best.ok && another && (!check.aligned || best.acoustic > aligned.acoustic)) check.soundsLike = line->second;
    }
    const bool fits = check.aligned && phones.ok && check.score >= kTextScoreThreshold;
    check.verdict = fits && !check.soundsLike ? TextVerdict::Matches : TextVerdict::MayNotMatch;
    return check;
}

}  // namespace adlib_tool
