// The size of an audio file, read from the file system. Paths are UTF-8 on every system (the
// Windows build converts them to wide text, so any file name works). The path is taken
// literally: wildcard characters match nothing but a file of exactly that name.
#pragma once

#include <cstdint>
#include <string>

namespace ratewise {

// The size of the file at `path` in whole MB (bytes / 1048576, truncated); 0 when nothing
// exists there or it is a folder. Files of 2 GiB and more give their real size in MB.
std::int64_t AudioFileSizeMb(const std::string& path);

// True when a file (not a folder) exists at `path`.
bool IsExistingFile(const std::string& path);

// The text AudioSizeBox shows for a file: AudioFileSizeMb as plain integer text.
std::string AudioFileSizeText(const std::string& path);

} // namespace ratewise
