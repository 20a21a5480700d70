/*
 * Moves pixel frames between disk and memory as 32-bit BGRA, top row first. read_bmp loads a whole
 * .bmp into memory, checks its header and converts its rows into an Image; the rows may be
 * bottom-up or top-down and 24- or 32-bit. write_bmp writes an Image back as a bottom-up 32-bit
 * .bmp. generate_frame builds a repeatable test frame from a seed and a frame index, and
 * bench_clip either generates eight such frames or splits a raw file into equal frames. File
 * opening goes through open_file so UTF-8 paths also work on Windows, and read failures throw
 * HostError.
 */
#include "frame_io.h"

#include "host_error.h"

#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fh {
namespace {

// Little-endian reads, the byte order of .bmp header fields; p[3] is widened before its shift so
// bit 31 never passes through a signed int.
std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Little-endian writes, the inverse of le32/le16, used to fill the .bmp header.
void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Deleter that lets unique_ptr close the file on every exit from read_bmp, including each throw.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

std::FILE* open_file(const std::string& path, const char* mode) {
#ifdef _WIN32
    // Converts UTF-8 to UTF-16 for _wfopen. The first call measures the length including the
    // terminator, which resize then drops. When conversion fails (n <= 0) the buffer holds one
    // null, so the result is an empty string.
    auto widen = [](const std::string& text) {
        int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
        std::wstring wide(n > 0 ? static_cast<size_t>(n) : 1, L'\0');
        if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), n);
        wide.resize(wide.size() - 1);
        return wide;
    };
    return _wfopen(widen(path).c_str(), widen(mode).c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

// Lowers uppercase ASCII only on the path side, so extension must be passed in lowercase; e.g.
// "PIC.BMP" matches ".bmp".
bool has_extension(const std::string& path, const char* extension) {
    size_t n = std::strlen(extension);
    if (path.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = path[path.size() - n + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != extension[i]) return false;
    }
    return true;
}

Image read_bmp(const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(open_file(path, "rb"));
    if (!file) throw HostError("cannot open " + path);
    std::vector<std::uint8_t> data;
    std::uint8_t chunk[65536];
    size_t n;
    // Reads the whole file in 64 KiB pieces and stops once past 2 GiB, so a huge file fails before
    // it is fully read.
    while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        data.insert(data.end(), chunk, chunk + n);
        if (data.size() > (size_t{1} << 31)) throw HostError(path + " is too large");
    }
    const std::string bad = path + " is not an uncompressed 24- or 32-bit .bmp image";
    // 54 bytes is the 14-byte file header plus a 40-byte info header, which covers every field
    // offset read below.
    if (data.size() < 54 || data[0] != 'B' || data[1] != 'M') throw HostError(bad);
    std::uint32_t offset = le32(&data[10]);
    std::uint32_t header = le32(&data[14]);
    // The info header must be at least the 40-byte form and lie inside the file; the sum is taken
    // in 64 bits so a huge header size cannot wrap.
    if (header < 40 || 14 + static_cast<std::uint64_t>(header) > data.size()) throw HostError(bad);
    auto w = static_cast<std::int32_t>(le32(&data[18]));
    auto h = static_cast<std::int32_t>(le32(&data[22]));
    int bits = le16(&data[28]);
    std::uint32_t compression = le32(&data[30]);
    // A negative height marks rows stored top row first. INT32_MIN cannot be negated in 32 bits,
    // so it becomes 0, which the size check below rejects.
    bool top_down = h < 0;
    if (top_down) h = h == INT32_MIN ? 0 : -h;
    // Accepts uncompressed data, and compression 3 only with 32 bits; no masks are read, and bytes
    // are always taken as B, G, R, A.
    if ((bits != 24 && bits != 32) || (compression != 0 && !(compression == 3 && bits == 32)))
        throw HostError(bad);
    if (w < 1 || h < 1 || w > 65536 || h > 65536)
        throw HostError(path + ": image size out of range");
    // Rows are padded to a multiple of 4 bytes; e.g. a 24-bit row of width 5 is 15 bytes, stored
    // as 16.
    std::uint64_t stride = (static_cast<std::uint64_t>(w) * bits / 8 + 3) & ~std::uint64_t{3};
    // offset is checked first so the subtraction cannot underflow. stride * h is at most 262144 *
    // 65536, which fits in 64 bits.
    if (offset > data.size() || stride * h > data.size() - offset)
        throw HostError(path + " is cut short");
    Image image;
    image.w = w;
    image.h = h;
    image.pixels.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        // A bottom-up file stores the last image row first, so image row y comes from file row
        // h-1-y.
        const std::uint8_t* src = &data[offset + stride * (top_down ? y : h - 1 - y)];
        std::uint8_t* dst = &image.pixels[static_cast<size_t>(y) * w * 4];
        for (int x = 0; x < w; ++x) {
            dst[4 * x + 0] = src[0];
            dst[4 * x + 1] = src[1];
            dst[4 * x + 2] = src[2];
            // A 24-bit pixel has no fourth byte, so that byte is set to 0.
            dst[4 * x + 3] = bits == 32 ? src[3] : 0;
            src += bits / 8;
        }
    }
    return image;
}

void write_bmp(std::FILE* file, const Image& image) {
    // The remaining header bytes start at zero, which means compression 0 and no palette.
    std::uint8_t header[54] = {'B', 'M'};
    // w * h * 4 pixel bytes, written as both the image size and the file size (plus 54) in 32
    // bits.
    std::uint32_t size = static_cast<std::uint32_t>(image.pixels.size());
    put32(&header[2], 54 + size);
    put32(&header[10], 54);
    put32(&header[14], 40);
    put32(&header[18], static_cast<std::uint32_t>(image.w));
    put32(&header[22], static_cast<std::uint32_t>(image.h)); // bottom row first
    put16(&header[26], 1);
    put16(&header[28], 32);
    put32(&header[34], size);
    // 2835 pixels per metre in both directions, about 72 dpi.
    put32(&header[38], 2835);
    put32(&header[42], 2835);
    std::fwrite(header, 1, sizeof header, file);
    size_t row = static_cast<size_t>(image.w) * 4;
    // A positive height means bottom-up, so rows go out from last to first; 32-bit rows are
    // already multiples of 4 and need no padding.
    for (int y = image.h - 1; y >= 0; --y)
        std::fwrite(&image.pixels[row * static_cast<size_t>(y)], 1, row, file);
}

std::vector<std::uint8_t> generate_frame(int w, int h, int index, std::uint32_t seed) {
    // Counted in 64 bits: in a 32-bit build the byte count of a large frame would wrap.
    const std::int64_t bytes = 4 * static_cast<std::int64_t>(w) * h;
    if (bytes < 0 || bytes > INT32_MAX)
        throw HostError("frame size " + std::to_string(w) + "x" + std::to_string(h) +
                        " is too large");
    std::vector<std::uint8_t> pixels(static_cast<size_t>(bytes));
    // Mixes seed and index into the state of a xorshift generator, so frames differ from one
    // another yet repeat exactly for the same arguments.
    std::uint32_t state = seed * 2654435761u + static_cast<std::uint32_t>(index) * 40503u + 1u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    // The circle's centre moves 3 pixels right per frame and wraps at the width; the guard avoids
    // a modulo by zero when w is 0.
    int cx = (w / 4 + index * 3) % (w > 0 ? w : 1);
    int cy = h / 2;
    int radius = (w < h ? w : h) / 5 + 1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
            // Blue ramps from 40 to 200 left to right and green from 30 to 210 top to bottom,
            // while red alternates 70/170 in 16-pixel checks; inside the circle red and green are
            // raised.
            int base_b = w > 1 ? 40 + 160 * x / (w - 1) : 120;
            int base_g = h > 1 ? 30 + 180 * y / (h - 1) : 120;
            int base_r = ((x / 16 + y / 16) & 1) ? 170 : 70;
            int dx = x - cx, dy = y - cy;
            if (dx * dx + dy * dy < radius * radius) base_r = 230, base_g = 200;
            std::uint32_t noise = next();
            // The low 12 bits of noise shift B, G and R by -8..7, and bits 16-23 give the fourth
            // byte; every value is then clamped to 0..255.
            int values[4] = {base_b + static_cast<int>(noise & 15) - 8,
                             base_g + static_cast<int>((noise >> 4) & 15) - 8,
                             base_r + static_cast<int>((noise >> 8) & 15) - 8,
                             static_cast<int>((noise >> 16) & 255)};
            for (int c = 0; c < 4; ++c)
                p[c] = static_cast<std::uint8_t>(values[c] < 0     ? 0
                                                 : values[c] > 255 ? 255
                                                                   : values[c]);
        }
    }
    return pixels;
}

std::vector<std::vector<std::uint8_t>> bench_clip(const std::string& path, int w, int h,
                                                  std::uint32_t seed) {
    std::vector<std::vector<std::uint8_t>> clip;
    // Bytes of one raw BGRA frame, at 4 per pixel, computed in size_t.
    const size_t frame_bytes = 4 * static_cast<size_t>(w) * static_cast<size_t>(h);
    if (path.empty()) {
        for (int i = 0; i < 8; ++i)
            clip.push_back(generate_frame(w, h, i, seed));
        return clip;
    }
    std::error_code error;
    // u8path reads the path as UTF-8, as open_file does; the error_code overload reports failure
    // instead of throwing.
    const auto length = std::filesystem::file_size(std::filesystem::u8path(path), error);
    if (error) throw HostError("cannot read " + path);
    // E.g. 640x480 frames are 1228800 bytes each, so a file of 3686400 bytes yields three frames.
    if (length == 0 || length % frame_bytes != 0)
        throw HostError(path + " is not a whole number of " + std::to_string(w) + "x" +
                        std::to_string(h) + " frames");
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(open_file(path, "rb"), &std::fclose);
    if (!in) throw HostError("cannot read " + path);
    for (auto n = length / frame_bytes; n > 0; --n) {
        clip.emplace_back(frame_bytes);
        if (std::fread(clip.back().data(), 1, frame_bytes, in.get()) != frame_bytes)
            throw HostError("cannot read " + path);
    }
    return clip;
}

} // namespace fh
