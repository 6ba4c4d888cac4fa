/*
 * The floor of a rebuild that finds nothing to convert (bench/rebuild.sh):
 * the process starts, reads the voice's build state whole, and looks at
 * each clip file and each recording the state names with one stat; nothing
 * else. Prints how many files it looked at.
 *
 *   rebuild_floor VOICE_DIR
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* The state's \xNN escapes undone in place; a catalogue's backslashes
 * become folders. */
static void Unescape(char* text, int backslashIsFolder) {
    char* out = text;
    for (char* in = text; *in; ++in) {
        if (in[0] == '\\' && in[1] == 'x' && in[2] && in[3]) {
            char hex[3] = {in[2], in[3], 0};
            *out++ = (char)strtol(hex, NULL, 16);
            in += 3;
        } else {
            *out++ = backslashIsFolder && *in == '\\' ? '/' : *in;
        }
    }
    *out = 0;
}

/* The value of FIELD= on a clip line (ended by a tab or its end), copied. */
static int FieldOf(const char* line, const char* field, char* value, size_t size) {
    const size_t length = strlen(field);
    for (const char* at = strchr(line, '\t'); at; at = strchr(at + 1, '\t')) {
        if (strncmp(at + 1, field, length) != 0 || at[1 + length] != '=') continue;
        const char* start = at + 2 + length;
        const char* end = strchr(start, '\t');
        const size_t count = end ? (size_t)(end - start) : strlen(start);
        if (count >= size) return 0;
        memcpy(value, start, count);
        value[count] = 0;
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s VOICE_DIR\n", argv[0]);
        return 2;
    }
    char path[8192];
    snprintf(path, sizeof path, "%s/.adlib/build-state", argv[1]);
    const int fd = open(path, O_RDONLY);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0) {
        perror(path);
        return 1;
    }
    char* text = malloc((size_t)status.st_size + 1);
    size_t have = 0;
    for (ssize_t got; have < (size_t)status.st_size; have += (size_t)got)
        if ((got = read(fd, text + have, (size_t)status.st_size - have)) <= 0) break;
    text[have] = 0;
    close(fd);

    char recordings[4096];  /* the manifest's folder: relative sources lie there */
    snprintf(recordings, sizeof recordings, "%s", argv[1]);
    unsigned long looked = 0;
    char value[4096];
    for (char* line = text; line && *line;) {
        char* next = strchr(line, '\n');
        if (next) *next++ = 0;
        if (strncmp(line, "manifest\t", 9) == 0) {
            snprintf(value, sizeof value, "%s", line + 9);
            Unescape(value, 0);
            char* slash = strrchr(value, '/');
            if (slash) *slash = 0; else strcpy(value, ".");
            if (value[0] == '/')
                snprintf(recordings, sizeof recordings, "%s", value);
            else
                snprintf(recordings, sizeof recordings, "%s/%s", argv[1], value);
        } else if (strncmp(line, "clip\t", 5) == 0) {
            if (FieldOf(line, "file", value, sizeof value)) {
                Unescape(value, 1);
                snprintf(path, sizeof path, "%s/%s", argv[1], value);
                looked += stat(path, &status) == 0;
            }
            if (FieldOf(line, "source", value, sizeof value)) {
                Unescape(value, 0);
                if (value[0] == '/')
                    snprintf(path, sizeof path, "%s", value);
                else
                    snprintf(path, sizeof path, "%s/%s", recordings, value);
                looked += stat(path, &status) == 0;
            }
        }
        line = next;
    }
    printf("%lu files\n", looked);
    return 0;
}
