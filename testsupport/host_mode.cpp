// Linked into the plug-in test programs: TOOLKIT_TEST_HOST=in-place makes the filter host run
// filters without paramProc in one buffer and pass integer script arguments as 64-bit values,
// so CTest can run the same tests against both kinds of host.
#include "host_mode.h"

#include <cstdlib>
#include <cstring>

namespace testing_support {
namespace {

const bool g_applied = [] {
    const char* mode = std::getenv("TOOLKIT_TEST_HOST");
    if (mode && std::strcmp(mode, "in-place") == 0) {
        fh::set_default_buffer_mode(fh::BufferMode::in_place);
        fh::set_script_integer_type(kScriptLong);
    }
    return true;
}();

} // namespace

bool separate_buffers_expected() {
    return fh::default_buffer_mode() == fh::BufferMode::separate;
}

std::vector<std::uint8_t> frame_result(fh::FilterInstance& instance) {
    std::vector<std::uint8_t> result = instance.destination_buffer();
    if (!instance.separate_buffers()) return result;
    const VFBitmap& dst = instance.dst();
    const VFBitmap& src = instance.src();
    if (dst.pitch != src.pitch || dst.h != src.h) return result;
    const std::vector<std::uint8_t>& source = instance.source_buffer();
    const size_t picture = 4 * static_cast<size_t>(dst.w), pitch = static_cast<size_t>(dst.pitch);
    for (size_t y = 0; y < static_cast<size_t>(dst.h); ++y)
        std::memcpy(&result[y * pitch + picture], &source[y * pitch + picture], pitch - picture);
    return result;
}

} // namespace testing_support
