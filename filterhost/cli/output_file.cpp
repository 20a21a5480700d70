/*
 * Writes a command's output either to standard output (path "-") or to a file named after the path
 * plus ".part", which commit() flushes, closes and renames onto the path. If the object is
 * destroyed without a successful commit, the destructor closes and removes the ".part" file, so
 * the final name never holds half an output. Every failed write, flush, close or rename throws
 * HostError naming the path.
 */
#include "commands.h"

#include "frame_io.h"
#include "host_error.h"

#include <cstdio>
#include <filesystem>

namespace fh {

OutputFile::OutputFile(const std::string& path) : path_(path) {
    if (path == "-") {
        stream_ = stdout;
        return;
    }
    temporary_ = path + ".part";
    stream_ = open_file(temporary_, "wb");
    if (!stream_) throw HostError("cannot write " + path);
}

OutputFile::~OutputFile() {
    if (stream_ && stream_ != stdout) std::fclose(stream_);
    if (!committed_ && !temporary_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::u8path(temporary_), ignored);
    }
}

void OutputFile::write(const void* data, size_t size) {
    if (std::fwrite(data, 1, size, stream_) != size) throw HostError("cannot write " + path_);
}

void OutputFile::commit() {
    if (std::fflush(stream_) != 0) throw HostError("cannot write " + path_);
    if (stream_ == stdout) {
        committed_ = true;
        return;
    }
    // stream_ is cleared before the result is checked, so the destructor never closes the same
    // stream a second time.
    int closed = std::fclose(stream_);
    stream_ = nullptr;
    if (closed != 0) throw HostError("cannot write " + path_);
    std::error_code error;
    std::filesystem::rename(std::filesystem::u8path(temporary_), std::filesystem::u8path(path_),
                            error);
    if (error) throw HostError("cannot write " + path_ + ": " + error.message());
    committed_ = true;
}

} // namespace fh
