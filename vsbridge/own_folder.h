// The folder the bridge's own library file was loaded from (UTF-8): the .vdf files beside it
// are the ones it offers.
#pragma once

#include <filesystem>
#include <string>

namespace vsb {

std::string own_folder();

// A path as UTF-8 text.
std::string utf8(const std::filesystem::path& path);

} // namespace vsb
