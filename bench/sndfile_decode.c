/*
 * The libsndfile peer of bench/compare.sh: decodes an 8 kHz G.711 WAVE
 * file with sf_readf_short and doubles its rate by the same rule as the
 * library (the mean of every two neighbours between them, the last value
 * repeated), writing raw 16 kHz 16-bit little-endian PCM.
 *
 *   sndfile_decode IN.wav OUT.raw
 */
#include <sndfile.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

enum { kFrames = 65536 };

static void PutSample(unsigned char* p, int32_t value) {
    const uint16_t bits = (uint16_t)value;
    p[0] = (unsigned char)(bits & 0xFF);
    p[1] = (unsigned char)(bits >> 8);
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s IN.wav OUT.raw\n", argv[0]);
        return 2;
    }
    SF_INFO info = {0};
    SNDFILE* in = sf_open(argv[1], SFM_READ, &info);
    if (in == NULL) {
        fprintf(stderr, "%s: %s\n", argv[1], sf_strerror(NULL));
        return 1;
    }
    if (info.channels != 1) {
        fprintf(stderr, "%s: not mono\n", argv[1]);
        sf_close(in);
        return 1;
    }
    FILE* out = fopen(argv[2], "wb");
    if (out == NULL) {
        perror(argv[2]);
        sf_close(in);
        return 1;
    }
    static short values[kFrames];
    static unsigned char bytes[4 * kFrames];
    /* The last value of each chunk waits for the first of the next one,
     * so that the whole file is doubled as one block. */
    int havePending = 0;
    int32_t pending = 0;
    sf_count_t got;
    while ((got = sf_readf_short(in, values, kFrames)) > 0) {
        size_t length = 0;
        for (sf_count_t i = 0; i < got; ++i) {
            if (havePending) {
                PutSample(bytes + length, pending);
                PutSample(bytes + length + 2, (pending + values[i]) / 2);
                length += 4;
            }
            pending = values[i];
            havePending = 1;
        }
        if (fwrite(bytes, 1, length, out) != length) {
            perror(argv[2]);
            return 1;
        }
    }
    if (havePending) {
        PutSample(bytes, pending);
        PutSample(bytes + 2, pending);
        if (fwrite(bytes, 1, 4, out) != 4) {
            perror(argv[2]);
            return 1;
        }
    }
    sf_close(in);
    return fclose(out) == 0 ? 0 : 1;
}
