// The exported C interface: each function only forwards to the catalogue
// or to the clip operations.
#include "adlib.h"
#include "audio/clip_delivery.h"
#include "library_entry.h"

using adlib::TheCatalog;

extern "C" {

// Once a load succeeds, even with no records, another is refused until ADLIB_FreeAudioItems runs.
ADLIB_API int32_t ADLIB_CALL ADLIB_LoadAudioItems(const char* directory) { return TheCatalog().Load(directory); }

// Releases the records but keeps the stored directory; repeating the call is harmless.
ADLIB_API void ADLIB_CALL ADLIB_FreeAudioItems(void) { TheCatalog().Free(); }

ADLIB_API int32_t ADLIB_CALL ADLIB_GetAudioItemCount(void) { return TheCatalog().Count(); }

// Indexes start at 0: with three records, 2 is the last and 3 returns 0.
ADLIB_API int32_t ADLIB_CALL ADLIB_GetAudioItem(int32_t index, AudioItemRecord* item) {
    return TheCatalog().GetItem(index, item);
}

// Stored ids are unsigned 16-bit, so a negative id finds nothing; the first of duplicates wins.
ADLIB_API int32_t ADLIB_CALL ADLIB_GetAudioItemByID(int32_t id, AudioItemRecord* item) {
    return TheCatalog().GetItemByID(id, item);
}

ADLIB_API int32_t ADLIB_CALL ADLIB_GetAudioItemByName(const char* name, AudioItemRecord* item) {
    return TheCatalog().GetItemByName(name, item);
}

// Plain file names pass through even with no catalogue loaded, while "#12" needs a record with id
// 12.
ADLIB_API int32_t ADLIB_CALL ADLIB_GetRealName(const char* reference, char* realName) {
    return TheCatalog().GetRealName(reference, realName);
}

// Hands over the same catalogue instance that ADLIB_LoadAudioItems fills.
ADLIB_API int32_t ADLIB_CALL ADLIB_LoadAudio(const char* name, AudioClip* clip, int32_t whole) {
    return adlib::LoadAudio(TheCatalog(), name, clip, whole);
}

ADLIB_API int32_t ADLIB_CALL ADLIB_LoadAudioEx(const char* reference, AudioClip* clip, int32_t whole) {
    return adlib::LoadAudioEx(TheCatalog(), reference, clip, whole);
}

ADLIB_API void ADLIB_CALL ADLIB_ClearAudio(AudioClip* clip) { adlib::ClearAudio(clip); }

ADLIB_API int32_t ADLIB_CALL ADLIB_GetAudioSegment(AudioClip* clip, uint32_t bytes, void* out) {
    return adlib::GetAudioSegment(clip, bytes, out);
}

}  // extern "C"
