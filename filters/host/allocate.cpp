#include "allocate.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

namespace vdf {

static bool over_limit(std::size_t size) {
    char text[32] = {};
#ifdef _WIN32
    // Read the live environment: a DLL's own C runtime keeps a copy made when it loaded.
    DWORD n = GetEnvironmentVariableA("TOOLKIT_ALLOC_LIMIT", text, sizeof text);
    if (n == 0 || n >= sizeof text) return false;
#else
    const char* value = std::getenv("TOOLKIT_ALLOC_LIMIT");
    if (!value) return false;
    for (std::size_t i = 0; i + 1 < sizeof text && value[i]; ++i)
        text[i] = value[i];
#endif
    char* end = nullptr;
    unsigned long long limit = std::strtoull(text, &end, 10);
    return end != text && size > limit;
}

void* allocate(std::size_t size) {
    if (over_limit(size)) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

} // namespace vdf
