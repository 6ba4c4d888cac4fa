// The library's one catalogue, shared by every caller in the process.
#ifndef ADLIB_LIBRARY_ENTRY_H
#define ADLIB_LIBRARY_ENTRY_H

#include "catalog/audio_catalog.h"

namespace adlib {

AudioCatalog& TheCatalog();

}  // namespace adlib

#endif
