// A C++ consumer of the installed library through adlib.hpp: it writes a
// catalogue of one item and an A-law clip of three codes into its current
// directory, then loads the clip whole and streamed through the wrappers.
// Exit status 0 when everything matches.
#include <adlib.hpp>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Raised by Check and read once at the end of main, so a failed check doesn't stop the later ones.
int failures = 0;

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "consumer_hpp: %s\n", what);
        ++failures;
    }
}

// Appends the low byte first, so the files come out the same on any host.
void PutU16(std::string& bytes, unsigned value) {
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>((value >> 8) & 0xFF);
}

void PutU32(std::string& bytes, unsigned long value) {
    PutU16(bytes, static_cast<unsigned>(value & 0xFFFF));
    PutU16(bytes, static_cast<unsigned>(value >> 16));
}

bool WriteFile(const char* name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing before the stream is tested brings out write errors that would otherwise surface
    // only in the destructor, where nobody sees them.
    return static_cast<bool>(out.flush());
}

bool WriteFixture() {
    std::string catalogue;
    PutU16(catalogue, 1);
    // Zero-initialised because the name fields are written at full width, including the bytes
    // after the terminator.
    AudioItemRecord record{};
    record.id = 3;
    std::snprintf(record.name, sizeof record.name, "%s", "Beep");
    std::snprintf(record.fileName, sizeof record.fileName, "%s", "beep.wav");
    // The record is written field by field, so any padding the struct might have stays out of the
    // file.
    PutU16(catalogue, record.id);
    catalogue.append(record.name, sizeof record.name);
    catalogue.append(record.fileName, sizeof record.fileName);

    // RIFF/WAVE, 8 kHz mono A-law, three codes: 12 bytes of 16 kHz PCM.
    const std::string codes("\xD5\x55\x2A", 3);
    std::string wave = "RIFF";
    // 36 header bytes follow the size field, so three codes give 39.
    PutU32(wave, 36 + codes.size());
    wave += "WAVEfmt ";
    PutU32(wave, 16);
    PutU16(wave, 6);
    PutU16(wave, 1);
    PutU32(wave, 8000);
    // A-law takes one byte per sample, so the byte rate equals the sample rate.
    PutU32(wave, 8000);
    PutU16(wave, 1);
    PutU16(wave, 8);
    wave += "data";
    PutU32(wave, codes.size());
    wave += codes;
    return WriteFile("audiocfg.dat", catalogue) && WriteFile("beep.wav", wave);
}

}  // namespace

int main() {
    if (!WriteFixture()) {
        std::fprintf(stderr, "consumer_hpp: cannot write the fixture files\n");
        return 2;
    }
    // Lives until main returns, so the references below are resolved while the catalogue is
    // loaded.
    adlib::CatalogLoad catalog(".");
    Check(catalog.loaded() && catalog.count() == 1, "the catalogue loads with one item");

    adlib::Clip whole;
    Check(whole.loadReference("#3", true) == adlib::Result::ok, "the clip loads whole");
    // Three codes at 8 kHz become six samples at 16 kHz; pcmLength counts their 12 bytes, while
    // size counts samples.
    Check(whole.formatTag() == 6 && whole.pcmLength() == 12 && whole.samples().size == 6,
          "the whole clip is three codes doubled in rate");

    adlib::ClipStream stream;
    Check(stream.openReference("@beep") == adlib::Result::ok, "the clip opens streamed");
    std::vector<unsigned char> streamed;
    // Twelve bytes asked for 8 at a time should take two requests, 8 then 4. The limit of ten ends
    // the loop if the stream never reports that it is done.
    for (int requests = 0; !stream.done() && requests < 10; ++requests) {
        adlib::Bytes piece;
        Check(stream.next(8, piece) == adlib::Result::ok, "a segment is delivered");
        streamed.insert(streamed.end(), piece.begin(), piece.end());
    }
    // Exactly 12 bytes shows that the last piece was cut to what remained, not padded to the 8
    // requested.
    Check(stream.done() && streamed.size() == 12, "the stream stops at pcmLength");

    adlib::Clip missing;
    Check(missing.loadReference("@nothing", true) == adlib::Result::nameUnresolved, "an unknown item is reported");
    // Wrapped in a string so that the text is compared, not two pointers.
    Check(std::string(adlib::ResultName(adlib::Result::nameUnresolved)) == "ADLIB_ERR_NAME_UNRESOLVED",
          "result codes have their names");
    return failures == 0 ? 0 : 1;
}
