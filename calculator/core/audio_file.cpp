#include "audio_file.h"

#include <filesystem>
#include <system_error>

namespace ratewise {
namespace {

// UTF-8 text to a path; on Windows this gives the wide file name, so every name works.
std::filesystem::path PathFromUtf8(const std::string& text) {
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

} // namespace

bool IsExistingFile(const std::string& path) {
    if (path.empty()) return false;
    std::error_code error;
    return std::filesystem::is_regular_file(PathFromUtf8(path), error);
}

std::int64_t AudioFileSizeMb(const std::string& path) {
    if (!IsExistingFile(path)) return 0;
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(PathFromUtf8(path), error);
    if (error) return 0;
    // The whole 64-bit size: a 3 GiB file is 3072 MB rather than a wrapped 32-bit count.
    return static_cast<std::int64_t>(bytes / 1048576u);
}

std::string AudioFileSizeText(const std::string& path) {
    return std::to_string(AudioFileSizeMb(path));
}

} // namespace ratewise
