/* A consumer of the installed library, in plain C: it writes a catalogue of
 * one item and a four-byte 16-bit clip into its current directory, loads
 * both through the library and checks what comes back. Exit status 0 when
 * everything matches. */
#include <adlib.h>

#include <stdio.h>
#include <string.h>

/* Failed checks are counted rather than ending the run, so one run reports them all; main turns
   the count into the exit status. */
static int failures = 0;

static void check(int condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "consumer: %s\n", what);
        ++failures;
    }
}

/* Writes the low byte first whatever the host's byte order: 0x1234 becomes 34 12. */
static void put_u16(unsigned char* at, unsigned value) {
    at[0] = (unsigned char)(value & 0xFF);
    at[1] = (unsigned char)(value >> 8);
}

static void put_u32(unsigned char* at, unsigned long value) {
    put_u16(at, (unsigned)(value & 0xFFFF));
    put_u16(at + 2, (unsigned)(value >> 16));
}

static int write_file(const char* name, const unsigned char* bytes, size_t size) {
    FILE* file = fopen(name, "wb");
    if (file == NULL) return 0;
    const size_t written = fwrite(bytes, 1, size, file);
    /* The file is closed even after a short write, and a failed close counts as failure because
       buffered bytes may reach the disk only then. */
    return fclose(file) == 0 && written == size;
}

static int write_catalogue(void) {
    /* The image is a two-byte item count followed by the record exactly as it lies in memory. */
    unsigned char image[2 + sizeof(AudioItemRecord)];
    AudioItemRecord record;
    /* Clearing first means the bytes after each short string are written as zeros, not as stack
       contents. */
    memset(&record, 0, sizeof record);
    record.id = 7;
    strcpy(record.name, "Hello");
    strcpy(record.fileName, "hello.wav");
    put_u16(image, 1);
    memcpy(image + 2, &record, sizeof record);
    return write_file("audiocfg.dat", image, sizeof image);
}

static int write_clip(void) {
    /* RIFF/WAVE, 16 kHz mono 16-bit PCM, two samples. */
    unsigned char wave[48];
    memcpy(wave, "RIFF", 4);
    /* The RIFF size leaves out its own 8-byte header: 48 - 8 = 40. */
    put_u32(wave + 4, sizeof wave - 8);
    memcpy(wave + 8, "WAVEfmt ", 8);
    put_u32(wave + 16, 16);
    put_u16(wave + 20, 1);
    put_u16(wave + 22, 1);
    put_u32(wave + 24, 16000);
    /* Bytes per second: 16000 frames of 2 bytes each. */
    put_u32(wave + 28, 32000);
    put_u16(wave + 32, 2);
    put_u16(wave + 34, 16);
    memcpy(wave + 36, "data", 4);
    put_u32(wave + 40, 4);
    /* The two samples land as 34 12 DC FE, the bytes main expects back. */
    put_u16(wave + 44, 0x1234);
    put_u16(wave + 46, 0xFEDC);
    return write_file("hello.wav", wave, sizeof wave);
}

int main(void) {
    static const unsigned char expected[4] = {0x34, 0x12, 0xDC, 0xFE};
    AudioItemRecord item;
    AudioClip clip;
    char realName[ADLIB_PATH_BUFFER];

    if (!write_catalogue() || !write_clip()) {
        fprintf(stderr, "consumer: cannot write the fixture files\n");
        return 2;
    }

    /* Has to run before the load below, which raises the count to 1. */
    check(ADLIB_GetAudioItemCount() == 0, "a fresh library holds no catalogue");
    check(ADLIB_LoadAudioItems(".") == ADLIB_OK, "the catalogue loads");
    check(ADLIB_GetAudioItemCount() == 1, "the catalogue holds one item");
    /* The record says "Hello", so this also checks that lookup ignores case. */
    check(ADLIB_GetAudioItemByName("HELLO", &item) == 1 && item.id == 7, "lookup by name");
    check(ADLIB_GetRealName("#7", realName) == 1 && strcmp(realName, "hello.wav") == 0,
          "reference by ID");

    memset(&clip, 0, sizeof clip);
    check(ADLIB_LoadAudioEx("@hello", &clip, 1) == ADLIB_OK, "the clip loads whole");
    /* The pointer and length are tested before memcmp, so a failed load is reported without
       reading through a null block. */
    check(clip.stream == NULL && clip.pcmBuffer != NULL && clip.formatTag == 1 &&
              clip.pcmLength == 4 && memcmp(clip.pcmBuffer, expected, 4) == 0,
          "the whole clip holds the file's samples");
    ADLIB_ClearAudio(&clip);
    check(clip.pcmBuffer == NULL, "clearing releases the block");

    /* The clip was cleared above, so it can be used again for the load that must fail. */
    check(ADLIB_LoadAudioEx("@missing", &clip, 0) == ADLIB_ERR_NAME_UNRESOLVED,
          "an unknown item is reported");
    ADLIB_FreeAudioItems();
    check(ADLIB_GetAudioItemCount() == 0, "the catalogue is freed");

    /* 1 means a check failed, while 2 above means the fixture files couldn't be written. */
    return failures == 0 ? 0 : 1;
}
