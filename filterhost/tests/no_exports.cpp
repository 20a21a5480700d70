// A shared library that is no plug-in: it has no module exports.
#include "vdf.h"

extern "C" VDF_EXPORT int VDF_CDECL something_else() {
    return 42;
}
