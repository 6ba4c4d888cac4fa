// `adlib studio` as a server: it is started as a user starts it, and spoken
// to over a raw socket, so that every header (Host, Origin, the body's
// length) is the test's to choose. Every refusal leaves the takes folder
// as it was; a take is saved whole or not at all, even when the studio is
// killed while it arrives.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <map>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "temp_dir.h"
#include "tool_runner.h"

namespace fs = std::filesystem;
using adlib_test::ReadText;
using adlib_test::TempDir;

namespace {

// The studio running in the background; stopped (SIGTERM) at the end.
class Studio {
public:
    // Forks the tool with its standard output on a pipe, then blocks until it has printed its
    // first line, which tells the port and the token. On return the studio can be spoken to, or
    // port is still 0; hence each test asserts on port before it sends anything.
    Studio(const fs::path& manifest, const std::vector<std::string>& options = {}) {
        int out[2];
        EXPECT_EQ(::pipe(out), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            // argv points into these strings, so every word must be in place before the first
            // pointer is taken: a vector that grew later would move them.
            std::vector<std::string> words = {ADLIB_TOOL_FILE, "studio", manifest.string(), "--no-browser"};
            words.insert(words.end(), options.begin(), options.end());
            std::vector<char*> argv;
            for (std::string& word : words) argv.push_back(word.data());
            // execv finds the end of the arguments by this null pointer.
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // Read byte by byte up to the first newline. If the child exits early the read returns 0
        // and the loop ends, but only because the parent has closed its own copy of the write end
        // above.
        std::string printed;
        char c;
        while (printed.find('\n') == std::string::npos && ::read(out[0], &c, 1) == 1) printed += c;
        // The read end stays open for as long as the object lives: were it closed now, anything
        // the studio printed later would meet a broken pipe.
        output_ = out[0];
        std::smatch match;
        // The whole of what was printed must match, so a warning printed ahead of the address
        // fails the test as well.
        static const std::regex line(R"(^studio: http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{64})\n$)");
        if (std::regex_match(printed, match, line)) {
            port = std::stoi(match[1]);
            token = match[2];
        } else {
            ADD_FAILURE() << "the studio printed: " << printed;
        }
    }
    // A test may have stopped the studio itself, which leaves pid_ at -1. The check matters: kill
    // with a pid of -1 signals every process the user may signal.
    ~Studio() {
        if (pid_ > 0) Stop(SIGTERM);
        if (output_ >= 0) ::close(output_);
    }
    // Sends the signal and waits; the exit status, or -signal.
    int Stop(int signal) {
        ::kill(pid_, signal);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        // A clean exit gives 0 or more and a death by signal a negative number, so SIGKILL gives
        // -9 and the two cannot be confused.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }

    // Stays 0 when the studio did not start as expected.
    int port = 0;
    std::string token;

private:
    pid_t pid_ = -1;
    int output_ = -1;
};

// Opens a connection to the loopback address. The caller owns the socket returned; ReadAnswer
// closes it, and a test that skips ReadAnswer must close it itself.
int Connect(int port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return socket;
}

// Repeats the send until all bytes are gone, since one call may take only a part of a large body.
void SendAll(int socket, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise SIGPIPE
        // and end the whole test program.
        const ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;  // the server may close early on a refusal
        sent += static_cast<std::size_t>(n);
    }
}

// A status of 0 means that no complete status line came back.
struct Answer {
    int status = 0;
    std::string body;
};

// Reads until the server closes the connection, not up to a Content-Length; a request read this
// way must therefore ask for "Connection: close", as Ask does. Closes the socket.
Answer ReadAnswer(int socket) {
    std::string text;
    char buffer[65536];
    ssize_t n;
    while ((n = ::recv(socket, buffer, sizeof buffer, 0)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    ::close(socket);
    Answer answer;
    // In "HTTP/1.1 200 OK" the status starts after nine characters, and atoi stops at the space
    // behind it.
    if (text.size() > 12) answer.status = std::atoi(text.c_str() + 9);
    // The first blank line ends the headers, which are dropped; no test looks at them.
    const std::size_t end = text.find("\r\n\r\n");
    if (end != std::string::npos) answer.body = text.substr(end + 4);
    return answer;
}

// One request, its header lines as given (the test writes Host itself).
Answer Ask(int port, const std::string& requestLine, const std::vector<std::string>& headers,
           const std::string& body = {}) {
    const int socket = Connect(port);
    // Nothing is added for the body: a test that sends one gives its Content-Length among the
    // headers, and may give one that does not fit.
    std::string text = requestLine + " HTTP/1.1\r\n";
    for (const std::string& header : headers) text += header + "\r\n";
    text += "Connection: close\r\n\r\n" + body;
    SendAll(socket, text);
    return ReadAnswer(socket);
}

// The samples as they lie in memory, four bytes each, which is the form a take is posted in.
std::string Floats(const std::vector<float>& samples) {
    return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 4);
}

// A 220 Hz sine, reckoned at 16000 frames a second: 16000 frames are one second of it. Its RMS
// level is the peak divided by the square root of 2.
std::vector<float> Tone(std::size_t frames, float peak) {
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i)
        samples[i] = peak * static_cast<float>(std::sin(2 * 3.14159265 * 220 * static_cast<double>(i) / 16000));
    return samples;
}

// Every file below `folder`, with its bytes.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    // Keys are paths relative to the folder, so two snapshots compare with ==. The iterator throws
    // if the folder is missing, so the tests take a snapshot only after a studio has started.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = ReadText(entry.path());
    return files;
}

// Gives each test its own manifest of two lines and the place of its takes folder. Requests count
// prompts from 0, so "hello", id 1, is prompt=0 and "bye", id 2, is prompt=1.
class StudioServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The stream that writes the file is a temporary, closed at the end of its statement, so
        // the text is on disk before a studio reads it.
        manifest = dir.path() / "voice.manifest";
        // No text= here: a tone is no speech to check (that has a test of its own).
        std::ofstream(manifest) << "1\thello\thello.wav\t\tdither=off\n2\tbye\tbye.wav\n";
        // Only the path is set here. A test that plants something in the folder before the studio
        // starts has to create it first.
        takes = dir.path() / "TAKES";
    }
    std::string Host(const Studio& studio) const { return "Host: 127.0.0.1:" + std::to_string(studio.port); }
    // The request line up to its parameters; " HTTP/1.1" is left for Ask, or for the caller, to
    // add.
    std::string TakeRequest(const Studio& studio, const std::string& parameters) const {
        return "POST /take?token=" + studio.token + "&" + parameters;
    }

    TempDir dir;
    fs::path manifest;
    fs::path takes;
};

// Every row is a request with something wrong in it, and the status tells the kind: 403 for who
// asks, 413 for the body, 400 for a parameter, 404 for an unknown page. The text looked for in the
// answer makes sure that the refusal came for the reason meant and not for another.
TEST_F(StudioServerTest, RefusesEveryRequestThatLacksTheTokenTheHostOrTheOriginOrNamesAPathOrCarriesTooMuch) {
    Studio studio(manifest);
    ASSERT_NE(studio.port, 0);
    const std::string port = std::to_string(studio.port);
    const std::string token = studio.token;
    // Same length and alphabet as the right token, with one digit changed; the choice between 'a'
    // and 'b' makes sure that it does differ.
    std::string wrong = token;
    wrong[10] = wrong[10] == 'a' ? 'b' : 'a';
    const std::string host = "Host: 127.0.0.1:" + port;
    const std::string state = "GET /state?token=" + token;
    // A take of 8 kHz: 10 minutes and one sample, past the longest.
    const std::string tooLong = std::to_string((600 * 8000 + 1) * 4);
    struct Case {
        const char* what;
        std::string line;
        std::vector<std::string> headers;
        int status;
        const char* says;
    };
    // No row sends any body bytes, even where it announces some, so the refusal has to come from
    // the headers alone. The take that is too long has 600 * 8000 + 1 = 4800001 samples, which
    // makes 19200004 bytes, just one sample over the limit.
    const std::vector<Case> cases = {
        {"no token", "GET /state", {host}, 403, "no token"},
        {"a wrong token", "GET /state?token=" + wrong, {host}, 403, "token is wrong"},
        {"a token cut short", "GET /state?token=" + token.substr(0, 32), {host}, 403, "token is wrong"},
        {"a wrong token beside the right one", "GET /state?token=" + wrong + "&token=" + token, {host}, 403, "no token"},
        {"no token for the page", "GET /", {host}, 403, "no token"},
        {"no Host", state, {}, 403, "names no Host"},
        {"a foreign Host (DNS rebinding)", state, {"Host: attacker.example:" + port}, 403, "answers only as"},
        {"the Host of another port", state, {"Host: 127.0.0.1:1"}, 403, "answers only as"},
        {"a foreign Origin", state, {host, "Origin: http://attacker.example"}, 403, "other pages"},
        {"an opaque Origin", state, {host, "Origin: null"}, 403, "other pages"},
        {"the other name's Origin", state, {host, "Origin: http://localhost:" + port}, 403, "other pages"},
        {"a body where none is taken", "POST /skip?token=" + token + "&prompt=0", {host, "Content-Length: 4"}, 413,
         "takes no body"},
        {"a body past every take", "POST /take?token=" + token + "&prompt=0&rate=8000&room=0",
         {host, "Content-Length: 999999999999"}, 413, "longest take"},
        {"a take past ten minutes", "POST /take?token=" + token + "&prompt=0&rate=8000&room=0",
         {host, "Content-Length: " + tooLong}, 413, "at most 10 minutes"},
        {"a take sent in chunks", "POST /take?token=" + token + "&prompt=0&rate=8000&room=0",
         {host, "Transfer-Encoding: chunked"}, 413, "Content-Length"},
        {"a path for a take", "GET /listen?token=" + token + "&prompt=0&take=../../../etc/passwd&as=raw", {host}, 400,
         "names no take"},
        {"a path for a prompt", "GET /listen?token=" + token + "&prompt=/etc/passwd&take=1&as=raw", {host}, 400,
         "names no prompt"},
        {"a path as a parameter", state + "&file=/etc/passwd", {host}, 400, "unknown or repeated parameter file"},
        {"a path for a take's folder", "POST /take?token=" + token + "&prompt=0&rate=8000&room=0&folder=/tmp",
         {host, "Content-Length: 8"}, 400, "unknown or repeated parameter folder"},
        {"a path as the page", "GET /../../etc/passwd?token=" + token, {host}, 404, ""},
        {"a negative prompt", "POST /skip?token=" + token + "&prompt=-1", {host, "Content-Length: 0"}, 400,
         "names no prompt"},
        {"a prompt past the last", "POST /skip?token=" + token + "&prompt=2", {host, "Content-Length: 0"}, 400,
         "names no prompt"},
    };
    // Taken after the start, so that files the studio makes when it opens the folder do not count
    // as changes.
    const auto before = Contents(takes);
    for (const Case& c : cases) {
        const Answer answer = Ask(studio.port, c.line, c.headers);
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body;
        EXPECT_NE(answer.body.find(c.says), std::string::npos) << c.what << ": " << answer.body;
        EXPECT_EQ(answer.body.find(token), std::string::npos) << c.what << ": the token is never told";
    }
    EXPECT_EQ(Contents(takes), before) << "no refusal changed the takes folder";
    EXPECT_FALSE(fs::exists("/tmp/TAKES")) << "nothing was written where a request pointed";

    // What the page itself sends is served, by either name of the host.
    const Answer byAddress = Ask(studio.port, state, {host, "Origin: http://127.0.0.1:" + port});
    EXPECT_EQ(byAddress.status, 200) << byAddress.body;
    // The odd capitals show that the Host is compared without regard to case. The Origin has to go
    // with the Host: localhost is accepted here, yet it was refused above beside a Host of
    // 127.0.0.1.
    const Answer byName = Ask(studio.port, state, {"Host: LocalHost:" + port, "Origin: http://localhost:" + port});
    EXPECT_EQ(byName.status, 200) << byName.body;
    const Answer page = Ask(studio.port, "GET /?token=" + token, {host});
    EXPECT_EQ(page.status, 200);
    // The page hands the token on in its script's address, since a request without one is refused.
    EXPECT_NE(page.body.find("studio.js?token=" + token), std::string::npos);
    // A status of 0 means that the studio handled the signal and exited; had the signal killed it,
    // Stop would return -15.
    EXPECT_EQ(studio.Stop(SIGTERM), 0) << "SIGTERM ends the studio cleanly";
}

// A take is posted as room tone followed by the take proper, and room= says how many of the
// leading frames are room tone. The first part measures the floor and is cut off before the file
// is written.
TEST_F(StudioServerTest, SavesEachTakeUnderANewNumberAtItsOwnRateAndNeverWritesOneOver) {
    Studio studio(manifest);
    ASSERT_NE(studio.port, 0);
    const std::vector<float> room(8000, 0.0005f);  // half a second: enough frames for a floor
    const std::vector<float> tone = Tone(16000, 0.5f);
    std::vector<float> body = room;
    body.insert(body.end(), tone.begin(), tone.end());
    // The same body goes twice, so only the number can tell the two files apart.
    for (int round = 1; round <= 2; ++round) {
        const Answer answer = Ask(studio.port, TakeRequest(studio, "prompt=0&rate=16000&room=8000"),
                                  {Host(studio), "Content-Length: " + std::to_string(body.size() * 4)}, Floats(body));
        ASSERT_EQ(answer.status, 200) << answer.body;
        const auto json = nlohmann::json::parse(answer.body);
        EXPECT_EQ(json["saved"]["take"], round);
        const fs::path file = takes / "hello" / ("hello-take-" + std::to_string(round) + ".wav");
        const std::string bytes = ReadText(file);
        // A header of 44 bytes and 16000 samples of 4 bytes make 64044. With the room tone left in
        // it would be 96044.
        ASSERT_EQ(bytes.size(), 44 + tone.size() * 4) << "the take without its room tone";
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        // In this header the format tag lies at byte 20 and the sample rate at byte 24. They are
        // copied out with memcpy because a string's bytes need not be aligned for wider types.
        std::uint16_t tag;
        std::uint32_t rate;
        std::memcpy(&tag, bytes.data() + 20, 2);
        std::memcpy(&rate, bytes.data() + 24, 4);
        EXPECT_EQ(tag, 3) << "IEEE float";
        EXPECT_EQ(rate, 16000u);
        EXPECT_EQ(bytes.substr(44), Floats(tone));
        const auto& take = json["prompts"][0]["takes"][round - 1];
        EXPECT_EQ(take["status"], "ok") << take.dump();
        // The room tone is a constant 0.0005, and 20 * log10(0.0005) is about -66.0.
        EXPECT_NEAR(take["floorDbfs"].get<double>(), -66.0, 0.1) << "the room tone's level";
        // The tone's peak of 0.5 has an RMS of about 0.354, or -9.0 dBFS, which lies 57 dB above
        // the floor.
        EXPECT_NEAR(take["snrDb"].get<double>(), -9.0 + 66.0, 0.2) << "the tone's level above it";
        EXPECT_EQ(take["roomTone"], true);
    }
    // Heard as recorded (the file itself) and as the engine gets it (16 kHz
    // 16-bit PCM, here one second).
    const Answer raw = Ask(studio.port, "GET /listen?token=" + studio.token + "&prompt=0&take=2&as=raw", {Host(studio)});
    EXPECT_EQ(raw.body, ReadText(takes / "hello" / "hello-take-2.wav"));
    const Answer delivered =
        Ask(studio.port, "GET /listen?token=" + studio.token + "&prompt=0&take=2&as=delivered", {Host(studio)});
    // The take is at 16 kHz already, so the number of frames stays as it was: 44 + 32000 = 32044
    // bytes. The text printed on failure is cut to 200 characters because the body may be audio.
    ASSERT_EQ(delivered.body.size(), 44u + 16000 * 2) << delivered.body.substr(0, 200);
    std::uint32_t deliveredRate;
    std::memcpy(&deliveredRate, delivered.body.data() + 24, 4);
    EXPECT_EQ(deliveredRate, 16000u);

    // Choosing a take names it in the manifest; the chosen take cannot be
    // discarded, another can, and its file stays.
    const std::string length0 = "Content-Length: 0";
    ASSERT_EQ(Ask(studio.port, "POST /choose?token=" + studio.token + "&prompt=0&take=2", {Host(studio), length0}).status, 200);
    // Only the file name of the chosen line changes; its options and the other line stay byte for
    // byte. The path is written relative to the manifest's folder.
    EXPECT_EQ(ReadText(manifest), "1\thello\tTAKES/hello/hello-take-2.wav\t\tdither=off\n2\tbye\tbye.wav\n");
    // The backup holds the manifest as it was before the choice.
    EXPECT_EQ(ReadText(manifest.string() + ".bak"), "1\thello\thello.wav\t\tdither=off\n2\tbye\tbye.wav\n");
    const Answer chosen = Ask(studio.port, "POST /discard?token=" + studio.token + "&prompt=0&take=2", {Host(studio), length0});
    EXPECT_EQ(chosen.status, 409) << chosen.body;
    const Answer discarded = Ask(studio.port, "POST /discard?token=" + studio.token + "&prompt=0&take=1", {Host(studio), length0});
    ASSERT_EQ(discarded.status, 200) << discarded.body;
    const auto after = nlohmann::json::parse(discarded.body);
    ASSERT_EQ(after["prompts"][0]["takes"].size(), 1u);
    // The take left over keeps its number 2 although it is now the first in the list: numbers
    // belong to files, not to places.
    EXPECT_EQ(after["prompts"][0]["takes"][0]["number"], 2);
    EXPECT_EQ(after["prompts"][0]["chosen"], 2);
    EXPECT_TRUE(fs::exists(takes / "hello" / "hello-take-1.wav"));

    // A take whose samples are not numbers is refused before it has a name.
    std::vector<float> broken = body;
    // Frame 2000 lies within the 8000 frames of room tone, so the check has to cover the part that
    // is never saved too.
    broken[2000] = std::numeric_limits<float>::quiet_NaN();
    const Answer refused = Ask(studio.port, TakeRequest(studio, "prompt=0&rate=16000&room=8000"),
                               {Host(studio), "Content-Length: " + std::to_string(broken.size() * 4)}, Floats(broken));
    EXPECT_EQ(refused.status, 400);
    // Takes 1 and 2 still have their files, so 3 is the number this one would have got.
    EXPECT_FALSE(fs::exists(takes / "hello" / "hello-take-3.wav"));
}

// The folder of prompt 0 is made a link before the studio starts. The take must be refused with an
// error, and the folder that the link points to must stay empty.
TEST_F(StudioServerTest, WritesNoTakeThroughALinkInItsFolder) {
    const fs::path elsewhere = dir.path() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directories(takes);
    fs::create_directory_symlink(elsewhere, takes / "hello");
    Studio studio(manifest);
    ASSERT_NE(studio.port, 0);
    const std::vector<float> tone = Tone(8000, 0.4f);
    const Answer answer = Ask(studio.port, TakeRequest(studio, "prompt=0&rate=16000&room=0"),
                              {Host(studio), "Content-Length: " + std::to_string(tone.size() * 4)}, Floats(tone));
    EXPECT_EQ(answer.status, 500);
    EXPECT_NE(answer.body.find("a link"), std::string::npos) << answer.body;
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

// The takes folder's lock is the studio's own file: a link there is never
// followed (it would make or lock any file), and a FIFO is no lock. The
// studio is refused at once, before it serves anything.
TEST_F(StudioServerTest, TheLockIsARegularFileNeverOpenedThroughALink) {
    const fs::path lock = takes / ".adlib-studio-lock";
    const fs::path anywhere = dir.path() / "elsewhere" / "nologin";
    // The link's target does not exist but its parent folder does, so an open that followed the
    // link and created the file would succeed, and the check below would see it.
    fs::create_directories(anywhere.parent_path());
    struct Case {
        const char* what;
        std::function<void()> plant;
        std::string expected;
    } cases[] = {
        {"a link to a file that does not exist", [&] { fs::create_symlink(anywhere, lock); },
         lock.string() + ": cannot open the lock file: "},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0); }, lock.string() + " is not a regular file: "},
    };
    for (const Case& c : cases) {
        fs::create_directories(takes);
        c.plant();
        // Opening a FIFO can block until its other end is opened, so the run has a limit: a studio
        // that hangs fails the test and does not stall it.
        const adlib_test::ToolRun run = adlib_test::RunToolWithin(10, {"studio", manifest.string(), "--no-browser"});
        EXPECT_EQ(run.status, 1) << c.what << "\n" << run.err;
        EXPECT_NE(run.err.find(c.expected), std::string::npos) << c.what << "\n" << run.err;
        EXPECT_FALSE(fs::exists(anywhere)) << c.what;
        // Removes the link or the FIFO itself, never a link's target, and frees the path for the
        // next case.
        fs::remove(lock);
    }
}

TEST_F(StudioServerTest, AKillDuringAnUploadLeavesEveryEarlierTakeAndTheStateWhole) {
    // Declared outside the block because it is compared after the first studio is gone.
    std::map<std::string, std::string> saved;
    {
        Studio studio(manifest);
        ASSERT_NE(studio.port, 0);
        const std::vector<float> tone = Tone(8000, 0.4f);
        const Answer first = Ask(studio.port, TakeRequest(studio, "prompt=1&rate=16000&room=0"),
                                 {Host(studio), "Content-Length: " + std::to_string(tone.size() * 4)}, Floats(tone));
        ASSERT_EQ(first.status, 200) << first.body;
        saved = Contents(takes);
        ASSERT_TRUE(saved.count("bye/bye-take-1.wav"));
        ASSERT_TRUE(saved.count("studio-state.json"));

        // The second take: its header and half of its samples, then the kill.
        const std::vector<float> longer = Tone(160000, 0.4f);
        // 160000 samples make 640000 bytes. The header announces them all and 320000 are sent, so
        // the studio is still waiting for the rest when it is killed.
        const std::string bytes = Floats(longer);
        const int socket = Connect(studio.port);
        // Written out by hand because Ask would wait for an answer, and none can come to half a
        // body.
        SendAll(socket, TakeRequest(studio, "prompt=1&rate=16000&room=0") + " HTTP/1.1\r\n" + Host(studio) +
                            "\r\nContent-Length: " + std::to_string(bytes.size()) + "\r\n\r\n" +
                            bytes.substr(0, bytes.size() / 2));
        // Gives the studio time to take in what was sent, so that the kill falls within the upload
        // and not ahead of it.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // SIGKILL cannot be caught, so no clean-up code of the studio runs; whatever is on disk at
        // this moment is what stays.
        EXPECT_EQ(studio.Stop(SIGKILL), -SIGKILL);
        ::close(socket);
    }
    // The snapshot holds every regular file below the folder, so a partial file left under some
    // other name would fail this too.
    EXPECT_EQ(Contents(takes), saved) << "the earlier take and the state as they were; no part of the second";

    // Opened again, the studio has the take and starts at the first prompt
    // without a chosen take.
    Studio again(manifest);
    // That the new studio starts at all shows that the lock of a killed one does not keep the
    // folder shut.
    ASSERT_NE(again.port, 0);
    const Answer state = Ask(again.port, "GET /state?token=" + again.token, {Host(again)});
    ASSERT_EQ(state.status, 200);
    const auto json = nlohmann::json::parse(state.body);
    // Prompt 1 has a take, but no prompt has a chosen one, so the start is the first of all.
    EXPECT_EQ(json["start"], 0);
    ASSERT_EQ(json["prompts"][1]["takes"].size(), 1u);
    EXPECT_EQ(json["prompts"][1]["takes"][0]["number"], 1);
}

// The blocks matter: each studio is stopped at the end of its own, which frees the takes folder
// for the next. Only the second studio in the first block is started while another still runs.
TEST_F(StudioServerTest, ATakeSavedButNotYetNotedIsFoundAgainAndOneStudioHoldsTheFolder) {
    {
        Studio studio(manifest);
        ASSERT_NE(studio.port, 0);
        const std::vector<float> tone = Tone(8000, 0.4f);
        ASSERT_EQ(Ask(studio.port, TakeRequest(studio, "prompt=0&rate=16000&room=0"),
                      {Host(studio), "Content-Length: " + std::to_string(tone.size() * 4)}, Floats(tone))
                      .status,
                  200);
        // A second studio on the same takes folder is refused.
        const adlib_test::ToolRun second = adlib_test::RunToolWithin(10, {"studio", manifest.string(), "--no-browser"});
        EXPECT_EQ(second.status, 1);
        EXPECT_NE(second.err.find("another studio has"), std::string::npos) << second.err;
    }
    {
        // As if killed between the take's save and the state's: the state is gone.
        fs::remove(takes / "studio-state.json");
        Studio again(manifest);
        ASSERT_NE(again.port, 0);
        // With the state gone, the take can only come from the file in its folder, and its verdict
        // from judging that file anew.
        const auto json = nlohmann::json::parse(Ask(again.port, "GET /state?token=" + again.token, {Host(again)}).body);
        ASSERT_EQ(json["prompts"][0]["takes"].size(), 1u);
        EXPECT_EQ(json["prompts"][0]["takes"][0]["status"], "ok") << "judged again";
        EXPECT_EQ(json["prompts"][0]["takes"][0]["roomTone"], false) << "judged without its room tone";
        EXPECT_EQ(json["prompts"][0]["takes"][0]["floorDbfs"], nullptr) << "a steady tone alone shows no floor";
        EXPECT_TRUE(json["warnings"].empty()) << json["warnings"];
    }
    // A state that cannot be read is a warning, and the takes are found all the same.
    std::ofstream(takes / "studio-state.json") << "{ not the studio's";
    Studio unread(manifest);
    ASSERT_NE(unread.port, 0);
    const auto json = nlohmann::json::parse(Ask(unread.port, "GET /state?token=" + unread.token, {Host(unread)}).body);
    EXPECT_EQ(json["prompts"][0]["takes"].size(), 1u);
    ASSERT_EQ(json["warnings"].size(), 1u) << json["warnings"];
    // rfind with position 0 asks whether the warning starts with this text. What follows the
    // bracket is the reason, which the test leaves open.
    EXPECT_EQ(json["warnings"][0].get<std::string>().rfind((takes / "studio-state.json").string() + ": unreadable (", 0),
              0u)
        << json["warnings"][0];
}

// A take that espeak-ng speaks: 16-bit PCM read back as floats at its rate.
struct Spoken {
    // A rate of 0 and no samples mean that the speaking failed; the caller has to check.
    unsigned rate = 0;
    std::vector<float> samples;
};
// Runs espeak-ng through the shell and reads back the WAV file it writes. The path and the words
// stand between single quotes in the command, so neither may contain one.
Spoken Speak(const fs::path& file, const std::string& words) {
    Spoken spoken;
    if (std::system(("espeak-ng -w '" + file.string() + "' '" + words + "'").c_str()) != 0) return spoken;
    const std::string bytes = ReadText(file);
    if (bytes.size() < 44) return spoken;
    std::memcpy(&spoken.rate, bytes.data() + 24, 4);
    // Samples start behind the 44-byte header, two bytes each; the condition leaves out an odd
    // last byte. Dividing by 32768 maps 16384 to 0.5 and -32768 to -1.
    for (std::size_t at = 44; at + 1 < bytes.size(); at += 2) {
        std::int16_t sample;
        std::memcpy(&sample, bytes.data() + at, 2);
        spoken.samples.push_back(static_cast<float>(sample) / 32768.0f);
    }
    return spoken;
}

TEST_F(StudioServerTest, EachTakeIsCheckedForItsTextAsABuildChecksIt) {
#if !defined(ADLIB_HAVE_RECOGNISER)
    GTEST_SKIP() << "this build has no recogniser";
#endif
    if (std::system("espeak-ng --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "espeak-ng is missing";
    // Replaces the manifest from SetUp. The first two lines have a text to check against and the
    // third has none.
    std::ofstream(manifest) << "1\tpassword\tpassword.wav\t\ttext=Please enter your password, followed by the pound key.\n"
                               "2\tgoodbye\tgoodbye.wav\t\ttext=Goodbye and thank you for calling.\n"
                               "3\tbeep\tbeep.wav\n";
    const Spoken password = Speak(dir.path() / "password.wav", "Please enter your password followed by the pound key");
    const Spoken goodbye = Speak(dir.path() / "goodbye.wav", "Goodbye and thank you for calling");
    ASSERT_FALSE(password.samples.empty());
    ASSERT_FALSE(goodbye.samples.empty());
    Studio studio(manifest);
    ASSERT_NE(studio.port, 0);
    // Posts a take and returns its entry from the answer, the newest being last in the list. It
    // uses EXPECT because ASSERT returns without a value, which a lambda that returns one cannot
    // do.
    const auto send = [&](int prompt, const Spoken& take) {
        const Answer answer = Ask(studio.port,
                                  TakeRequest(studio, "prompt=" + std::to_string(prompt) + "&rate=" +
                                                          std::to_string(take.rate) + "&room=0"),
                                  {Host(studio), "Content-Length: " + std::to_string(take.samples.size() * 4)},
                                  Floats(take.samples));
        EXPECT_EQ(answer.status, 200) << answer.body;
        const auto json = nlohmann::json::parse(answer.body);
        return json["prompts"][prompt]["takes"].back();
    };
    struct Case {
        const char* what;
        int prompt;
        // A reference, so the spoken takes must outlive the table, as they do here.
        const Spoken& take;
        const char* says;
        bool flagged;
    };
    // The second row posts the goodbye take to prompt 0. The "#2" in the answer is the goodbye
    // line, which requests call prompt 1. A line without text is reported as not checked and gets
    // no flag.
    const std::vector<Case> cases = {
        {"its own words", 0, password, "says its text", false},
        {"another line's words", 0, goodbye, "the words may not match the text; sounds like #2", true},
        {"a line without text", 2, goodbye, "text not checked: the line has no text=", false},
    };
    for (const Case& c : cases) {
        const auto take = send(c.prompt, c.take);
        EXPECT_NE(take["textCheck"].get<std::string>().find(c.says), std::string::npos) << c.what << ": " << take.dump();
        bool textFlag = false;
        // A take may carry flags of other kinds; only the one about the text counts here.
        for (const auto& flag : take["flags"]) textFlag = textFlag || flag["kind"] == "text-mismatch";
        EXPECT_EQ(textFlag, c.flagged) << c.what << ": " << take.dump();
        // The comparison goes through std::string because two char pointers would be compared by
        // address.
        if (std::string(c.says) == "says its text") {
            ASSERT_FALSE(take["words"].empty()) << "the aligned words";
            EXPECT_EQ(take["words"][0]["word"], "please");
            double last = 0;
            for (const auto& word : take["words"]) {
                // Each word starts no earlier than the one before it ended, so the words are in
                // order and do not overlap.
                EXPECT_GE(word["start"].get<double>(), last);
                last = word["end"].get<double>();
            }
            // last now holds the end of the final word; a hundredth of a second is allowed for
            // rounding.
            EXPECT_LE(last, take["seconds"].get<double>() + 0.01) << "the words lie inside the take";
        }
    }
}

}  // namespace
