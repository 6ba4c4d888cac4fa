/*
 * Sets up voices for the tests and reads them back, on two routes. Build runs the built tool as a
 * separate process, while LoadedRecords, DeliveredSamples and EngineView call the library inside
 * the test process. The library calls take no catalogue handle, so each of these three loads a
 * voice, reads it and frees it before returning, and none may run between another's load and free.
 * TreeOf looks at the files alone and needs no catalogue.
 */
#include "voice_fixture.h"

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace adlib_test {

namespace fs = std::filesystem;

fs::path CopyRecordings(const TempDir& dir) {
    const fs::path copy = dir.path() / "recordings";
    // Without the recursive option only the top folder's files would come along, and
    // ManyClipManifest also needs prompts/ and numbers/.
    fs::copy(ADLIB_EXAMPLE_RECORDINGS_DIR, copy, fs::copy_options::recursive);
    return copy;
}

fs::path WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the text is on its way to any
    // reader before the path is returned. Binary mode keeps each newline a single byte.
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

std::vector<AudioItemRecord> LoadedRecords(const fs::path& voice) {
    std::vector<AudioItemRecord> records;
    const std::int32_t loaded = ADLIB_LoadAudioItems(voice.string().c_str());
    EXPECT_EQ(loaded, ADLIB_OK) << voice;
    // EXPECT_EQ records the failure but does not leave the function, so this return keeps the
    // library from being asked about a catalogue that did not load.
    if (loaded != ADLIB_OK) return records;
    records.resize(static_cast<std::size_t>(ADLIB_GetAudioItemCount()));
    for (std::size_t i = 0; i < records.size(); ++i) ADLIB_GetAudioItem(static_cast<std::int32_t>(i), &records[i]);
    ADLIB_FreeAudioItems();
    return records;
}

long DeliveredSamples(const fs::path& voice, const std::string& reference) {
    if (ADLIB_LoadAudioItems(voice.string().c_str()) != ADLIB_OK) return -1;
    AudioClip clip{};
    const std::int32_t result = ADLIB_LoadAudioEx(reference.c_str(), &clip, 1);
    // pcmLength counts bytes, two to a sample: 16000 bytes give 8000. It is read before the clip
    // is cleared.
    const long samples = result == ADLIB_OK ? static_cast<long>(clip.pcmLength / 2) : -1;
    ADLIB_ClearAudio(&clip);
    ADLIB_FreeAudioItems();
    return samples;
}

ToolRun Build(const fs::path& manifest, const fs::path& voice, const std::vector<std::string>& more) {
    std::vector<std::string> arguments = {"build", manifest.string(), "-o", voice.string()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return RunTool(arguments);
}

int Shell(const std::string& command) {
    const int raw = std::system(command.c_str());
#if defined(_WIN32)
    return raw;
#else
    // system() returns a wait status, not the exit code: an exit with 1 arrives as 256 on Linux. A
    // shell ended by a signal gives -1.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

#if !defined(_WIN32)
void ExecTool(std::vector<std::string> arguments, const fs::path& out, const fs::path& err,
              const std::function<void()>& before) {
    ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    // Runs after both redirections, so a limit or user change made here cannot stop the output
    // files from being opened.
    if (before) before();
    std::string tool = ADLIB_TOOL_FILE;
    // argv only points into tool and arguments, so neither may change or go away before execv.
    std::vector<char*> argv{tool.data()};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(tool.c_str(), argv.data());
    ::_exit(127);
}
#endif

fs::path ManyClipManifest(const fs::path& recordings, int count) {
    const char* sources[] = {"welcome.wav", "goodbye.wav", "prompts/wait.flac", "prompts/sorry.wav",
                             "numbers/three.wav"};
    std::string text;
    // Clip 7 takes sources[2], prompts/wait.flac, and goes to many\clip7.wav.
    for (int i = 0; i < count; ++i)
        text += std::to_string(i) + "\tclip" + std::to_string(i) + "\t" + sources[i % 5] + "\tmany\\clip" +
                std::to_string(i) + ".wav\n";
    return WriteText(recordings / "many.manifest", text);
}

Tree TreeOf(const fs::path& folder) {
    Tree tree;
    std::error_code error;
    // The error code replaces exceptions: the walk stops at the first error, and a missing folder
    // gives an empty tree.
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string relative = entry->path().lexically_relative(folder).generic_string();
        // Looks at the entry itself, so a link to a folder is recorded as a link.
        const fs::file_status status = entry->symlink_status();
        if (fs::is_directory(status))
            tree[relative] = "<folder>";
        else if (fs::is_symlink(status))
            tree[relative] = "<link> " + fs::read_symlink(entry->path()).string();
        else if (entry->path().filename() == ".adlib-build-state" || relative.find(".adlib/") == 0)
            tree[relative] = "<build file>";
        else {
            const std::vector<unsigned char> bytes = ReadFileBytes(entry->path());
            tree[relative] = std::string(bytes.begin(), bytes.end());
        }
    }
    return tree;
}

std::string EngineView(const fs::path& voice) {
    if (ADLIB_LoadAudioItems(voice.string().c_str()) != ADLIB_OK) return {};
    std::string view;
    const std::int32_t count = ADLIB_GetAudioItemCount();
    for (std::int32_t i = 0; i < count; ++i) {
        // Zeroed for each item, so nothing from the previous record gets into the bytes compared.
        AudioItemRecord record{};
        ADLIB_GetAudioItem(i, &record);
        view.append(reinterpret_cast<const char*>(&record), sizeof record);
        AudioClip clip{};
        const std::int32_t result = ADLIB_LoadAudioEx(record.fileName, &clip, 1);
        view += "#" + std::to_string(result) + ":";
        if (result == ADLIB_OK) view.append(reinterpret_cast<const char*>(clip.pcmBuffer), clip.pcmLength);
        ADLIB_ClearAudio(&clip);
    }
    ADLIB_FreeAudioItems();
    return view;
}

void RecordingsTest::SetUp() {
    recordings_ = CopyRecordings(dir_);
    manifest_ = recordings_ / "voice.manifest";
    voice_ = dir_.path() / "voice";
}

void RecordingsTest::BuildVoiceFrom(const std::string& name, const std::string& text,
                                    const std::vector<std::string>& options) {
    manifest_ = WriteText(recordings_ / name, text);
    const ToolRun built = Build(manifest_, voice_, options);
    // ASSERT_EQ leaves only this method; the calling test runs on unless it checks for a fatal
    // failure.
    ASSERT_EQ(built.status, 0) << built.err;
}

void BuiltVoiceTest::SetUp() {
    // Must come first: it sets the paths that Build uses.
    RecordingsTest::SetUp();
    ASSERT_EQ(Build(manifest_, voice_).status, 0);
}

}  // namespace adlib_test
