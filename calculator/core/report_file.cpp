// Writing the report file so that its target is either fully replaced or left untouched: the
// bytes go to a new file in the same folder, which then takes the target's name.
#include "report.h"

#include "text_encoding.h"

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ratewise {
namespace {

#ifdef _WIN32

// Returns the system's text for an error code with its trailing line breaks, spaces and periods
// removed, or "system error N" when the system has no text for it.
std::string SystemMessage(DWORD code) {
    wchar_t* text = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its address in
    // `text`, which is why LocalFree must follow.
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = length ? WideToUtf8(std::wstring_view(text, length)) : std::string();
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "system error " + std::to_string(code) : message;
}

bool WriteAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        // WriteFile takes a 32-bit count, so large inputs go in pieces of at most 0x10000000
        // bytes. A call that writes nothing counts as a failure, so the loop cannot spin.
        DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    // The data must reach the disk before the rename, so the target is never replaced by a file
    // whose bytes are still only in cache.
    return FlushFileBuffers(file) != 0;
}

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& error) {
    const std::wstring target = Utf8ToWide(path);
    // A read-only or otherwise unopenable target is not replaced: check that it opens for writing.
    if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
        HANDLE probe =
            CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe == INVALID_HANDLE_VALUE) {
            error = SystemMessage(GetLastError());
            return false;
        }
        CloseHandle(probe);
    }
    std::wstring temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    // The temporary name joins the target path, ".part", the process id and the attempt number, so
    // it lies in the target's folder. CREATE_NEW refuses an existing name, which moves on to the
    // next number; any other error stops at once.
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temp = target + L".part" + std::to_wstring(GetCurrentProcessId()) + L"-" +
               std::to_wstring(attempt);
        file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        error = SystemMessage(GetLastError());
        return false;
    }
    const bool written = WriteAll(file, bytes);
    // Read before CloseHandle, which may change the last error.
    const DWORD write_error = GetLastError();
    CloseHandle(file);
    if (!written) {
        DeleteFileW(temp.c_str());
        error = SystemMessage(write_error);
        return false;
    }
    // Replaces the target in one step; MOVEFILE_WRITE_THROUGH waits until the move has reached the
    // disk.
    if (!MoveFileExW(temp.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // The error is taken first, because DeleteFileW could overwrite it.
        error = SystemMessage(GetLastError());
        DeleteFileW(temp.c_str());
        return false;
    }
    return true;
}

#else

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        // A write interrupted by a signal is retried. A write of zero bytes counts as a failure,
        // so the loop cannot spin.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return ::fsync(fd) == 0;
}

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& error) {
    // A target that exists but may not be written (read-only file, folder) is not replaced.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            error = std::strerror(EISDIR);
            return false;
        }
        // Checks write permission on the existing file; a target that does not exist yet goes
        // straight on to the temporary file.
        if (::access(path.c_str(), W_OK) != 0) {
            error = std::strerror(errno);
            return false;
        }
    }
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = path + ".part" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        // O_EXCL fails with EEXIST on a name left over from another run, and that moves on to the
        // next attempt. The mode 0666 is reduced by the process umask.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    const bool written = WriteAll(fd, bytes);
    // Saved before close, which may set errno itself. When the writes succeeded but close failed,
    // close's own errno is reported instead.
    const int write_errno = errno;
    if (::close(fd) != 0 || !written) {
        error = std::strerror(written ? errno : write_errno);
        ::unlink(temp.c_str());
        return false;
    }
    // temp is built from path, so both lie in the same folder and rename replaces the target in
    // one step.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

#endif

} // namespace

bool WriteReportFile(const std::string& path, std::string_view bytes, std::string& error) {
    if (path.empty()) {
        error = "no file name";
        return false;
    }
    return ReplaceFile(path, bytes, error);
}

} // namespace ratewise
