// File helpers the calculator's tests share: UTF-8 paths and fresh folders under the build tree.
#pragma once

#include "test_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace calc_test {

inline std::filesystem::path FromUtf8(const std::string& s) {
    return std::filesystem::path(std::u8string(s.begin(), s.end()));
}

inline std::string Utf8(const std::filesystem::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

// An empty folder of the given name under the build tree's artifact folder.
inline std::filesystem::path FreshFolder(const std::string& name) {
    std::filesystem::path dir = FromUtf8(testing_support::artifact_dir()) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace calc_test
