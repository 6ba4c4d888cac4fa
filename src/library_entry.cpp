#include "library_entry.h"

namespace adlib {
namespace {

// Constructed empty when the host loads the library and released by its
// destructor when the host unloads it. A plain namespace-scope object
// keeps the library unloadable: no function-local static, no template
// static, nothing the toolchain would make a process-unique symbol.
AudioCatalog theCatalog;

}  // namespace

AudioCatalog& TheCatalog() { return theCatalog; }

}  // namespace adlib
