/*
 * adlib: the audio manager of a text-to-speech engine.
 *
 * The library keeps one process-wide catalogue of recorded clips, read from
 * "audiocfg.dat" in a directory the caller names, resolves clip references
 * ("@name", "#id" or a file name) and delivers WAVE clips as 16 kHz signed
 * 16-bit little-endian PCM. 8 kHz A-law and mu-law clips are expanded by the
 * G.711 rules and doubled in rate.
 *
 * Threads: the library takes no lock. Different clips may be used on
 * different threads at once; one clip by one thread at a time. Loading or
 * freeing the catalogue must not overlap any other call that reads it
 * (lookups, ADLIB_GetRealName, ADLIB_LoadAudio, ADLIB_LoadAudioEx).
 *
 * Pointers are not checked, except the directory of ADLIB_LoadAudioItems.
 *
 * Files: only a regular file is read, as catalogue or clip (on Windows a
 * disk file). A directory, a FIFO, a device or a socket gives
 * ADLIB_ERR_OPEN_FAILED at once; no open waits for a FIFO's writer.
 */
#ifndef ADLIB_H
#define ADLIB_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#if defined(ADLIB_STATIC)
#define ADLIB_API
#elif defined(_WIN32)
#if defined(ADLIB_BUILDING)
#define ADLIB_API __declspec(dllexport)
#else
#define ADLIB_API __declspec(dllimport)
#endif
#else
#define ADLIB_API __attribute__((visibility("default")))
#endif

/* The calling convention of every exported function. On 32-bit Windows it
 * is the C convention (__cdecl: the caller pops the arguments), stated so
 * that a caller whose compiler defaults to another (/Gz, /Gr, -mrtd) still
 * calls the functions correctly; their exported names stay undecorated.
 * Other targets have a single convention. */
#if defined(_WIN32) && !defined(_WIN64)
#define ADLIB_CALL __cdecl
#else
#define ADLIB_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes. The values are fixed; numbers between them are unused. */
enum {
    ADLIB_OK = 0,                      /* success */
    ADLIB_ERR_ALREADY_LOADED = 1,      /* a catalogue is loaded; free it first */
    ADLIB_ERR_NO_MEMORY = 3,           /* a memory block could not be allocated */
    ADLIB_ERR_NO_DATA_CHUNK = 7,       /* the WAVE file ended before its "data" chunk */
    ADLIB_ERR_UNSUPPORTED_FORMAT = 13, /* not an accepted RIFF/WAVE file or format */
    ADLIB_ERR_NAME_UNRESOLVED = 24,    /* the clip reference named no catalogue item */
    ADLIB_ERR_INVALID_PATH = 27,       /* directory null, empty or too long; path too long */
    ADLIB_ERR_OPEN_FAILED = 47         /* a file could not be opened for reading, or is no regular file */
};

/* Longest directory argument: 247 characters with a trailing backslash,
 * 246 without. Paths, with their NUL, fit in ADLIB_PATH_BUFFER bytes. */
#define ADLIB_PATH_BUFFER 260
#define ADLIB_MAX_DIRECTORY 247

/* One catalogue record, exactly as stored in "audiocfg.dat" (290 bytes,
 * id little-endian). name and fileName are NUL-terminated within their
 * fields; the bytes behind the NUL mean nothing but are copied too. */
typedef struct AudioItemRecord {
    uint16_t id;
    char name[32];
    char fileName[256];
} AudioItemRecord;

/* One clip, owned by the caller. The stream and the block that a load
 * places here belong to the library and are released by ADLIB_ClearAudio.
 * A record that still holds either must be cleared before it is loaded
 * again: a load forgets them without releasing them.
 * Start every record zeroed (AudioClip clip = {0};): a load that fails
 * early (ADLIB_ERR_NAME_UNRESOLVED, for one) leaves the record untouched,
 * and ADLIB_ClearAudio on a record of stray bytes releases stray pointers.
 * A streamed clip yields pcmLength bytes: the caller stops there and
 * shortens its last request. Requests past pcmLength deliver whatever the
 * file holds after the samples (a trailing chunk, a pad byte, expanded as
 * G.711 codes for A-law and mu-law clips) until the file ends, and zeros
 * only after that. adlib.hpp's ClipStream stops at pcmLength. */
typedef struct AudioClip {
    FILE* stream;             /* open file at the next sample byte, or null */
    unsigned char* pcmBuffer; /* whole clip as 16 kHz 16-bit PCM, or null */
    int32_t formatTag;        /* WAVE format tag: 1 PCM, 6 A-law, 7 mu-law */
    uint32_t pcmLength;       /* bytes of 16 kHz 16-bit PCM the clip yields */
    int32_t position;         /* set to 0 on open; otherwise never used */
} AudioClip;

/* Loads "audiocfg.dat" from directory (backslash-separated; a backslash is
 * appended when missing) into the one catalogue and remembers directory as
 * the base of relative clip names, also when the open or allocation then
 * fails. Returns ADLIB_OK, ADLIB_ERR_ALREADY_LOADED (checked first, nothing
 * changes), ADLIB_ERR_INVALID_PATH (null, empty or too long; nothing
 * changes), ADLIB_ERR_OPEN_FAILED or ADLIB_ERR_NO_MEMORY. The string is
 * copied; the caller keeps ownership. */
ADLIB_API int32_t ADLIB_CALL ADLIB_LoadAudioItems(const char* directory);

/* Releases the loaded catalogue, if any. The directory is kept. */
ADLIB_API void ADLIB_CALL ADLIB_FreeAudioItems(void);

/* Number of records of the loaded catalogue, 0 to 65535; 0 when none. */
ADLIB_API int32_t ADLIB_CALL ADLIB_GetAudioItemCount(void);

/* Copies record index (0 to count - 1) into *item. Returns 1 when found
 * and copied, 0 otherwise; on 0 *item is not written. */
ADLIB_API int32_t ADLIB_CALL ADLIB_GetAudioItem(int32_t index, AudioItemRecord* item);

/* Copies the first record whose id equals id (0 to 65535) into *item.
 * Returns 1 or 0 as ADLIB_GetAudioItem does. */
ADLIB_API int32_t ADLIB_CALL ADLIB_GetAudioItemByID(int32_t id, AudioItemRecord* item);

/* Copies the first record whose name equals name, ignoring the case of
 * ASCII letters only, into *item. Returns 1 or 0 as above. */
ADLIB_API int32_t ADLIB_CALL ADLIB_GetAudioItemByName(const char* name, AudioItemRecord* item);

/* Resolves a clip reference: "@name" and "#id" to the item's fileName,
 * anything else to the reference itself. Writes the string and its NUL
 * into realName (at most 256 bytes for an item, the reference's length
 * plus one otherwise; realName may be the reference's own buffer).
 * Returns 1 when resolved, 0 when no item matched; on 0 nothing is written. */
ADLIB_API int32_t ADLIB_CALL ADLIB_GetRealName(const char* reference, char* realName);

/* Opens the WAVE file name (completed against the catalogue directory
 * unless it starts with two backslashes or a drive letter and colon).
 * whole == 0: the clip streams from its open file (ADLIB_GetAudioSegment).
 * whole != 0: the clip is read into pcmBuffer (pcmLength bytes) and the
 * file is closed. Sets stream and pcmBuffer to null first. Returns
 * ADLIB_OK, ADLIB_ERR_OPEN_FAILED, ADLIB_ERR_UNSUPPORTED_FORMAT,
 * ADLIB_ERR_NO_DATA_CHUNK, ADLIB_ERR_NO_MEMORY or ADLIB_ERR_INVALID_PATH
 * (completed path of 260 bytes or more); on failure nothing is left open. */
ADLIB_API int32_t ADLIB_CALL ADLIB_LoadAudio(const char* name, AudioClip* clip, int32_t whole);

/* Resolves reference as ADLIB_GetRealName does, then loads it as
 * ADLIB_LoadAudio does. ADLIB_ERR_NAME_UNRESOLVED leaves *clip untouched. */
ADLIB_API int32_t ADLIB_CALL ADLIB_LoadAudioEx(const char* reference, AudioClip* clip, int32_t whole);

/* Closes the clip's stream and frees its block, whichever is non-null,
 * and sets them to null. The other fields keep their values. */
ADLIB_API void ADLIB_CALL ADLIB_ClearAudio(AudioClip* clip);

/* Delivers the next bytes of a streamed clip into out as 16 kHz 16-bit PCM.
 * 16-bit clips: bytes bytes. A-law and mu-law clips: 4 * (bytes / 4) bytes,
 * from bytes / 4 stored codes; the rest of out is not written. Bytes that
 * the file does not supply are zero. Returns ADLIB_OK, or
 * ADLIB_ERR_NO_MEMORY (nothing read, out not written). */
ADLIB_API int32_t ADLIB_CALL ADLIB_GetAudioSegment(AudioClip* clip, uint32_t bytes, void* out);

#ifdef __cplusplus
} /* extern "C" */
#endif

#if defined(__cplusplus)
static_assert(sizeof(AudioItemRecord) == 290, "AudioItemRecord is 290 bytes");
static_assert(offsetof(AudioItemRecord, name) == 2, "name at offset 2");
static_assert(offsetof(AudioItemRecord, fileName) == 34, "fileName at offset 34");
static_assert(offsetof(AudioClip, pcmBuffer) == sizeof(void*), "pcmBuffer after stream");
static_assert(offsetof(AudioClip, formatTag) == 2 * sizeof(void*), "formatTag after pointers");
static_assert(offsetof(AudioClip, pcmLength) == 2 * sizeof(void*) + 4, "pcmLength");
static_assert(offsetof(AudioClip, position) == 2 * sizeof(void*) + 8, "position");
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
_Static_assert(sizeof(AudioItemRecord) == 290, "AudioItemRecord is 290 bytes");
_Static_assert(offsetof(AudioItemRecord, name) == 2, "name at offset 2");
_Static_assert(offsetof(AudioItemRecord, fileName) == 34, "fileName at offset 34");
_Static_assert(offsetof(AudioClip, pcmBuffer) == sizeof(void*), "pcmBuffer after stream");
_Static_assert(offsetof(AudioClip, formatTag) == 2 * sizeof(void*), "formatTag after pointers");
_Static_assert(offsetof(AudioClip, pcmLength) == 2 * sizeof(void*) + 4, "pcmLength");
_Static_assert(offsetof(AudioClip, position) == 2 * sizeof(void*) + 8, "position");
#endif

#endif /* ADLIB_H */
