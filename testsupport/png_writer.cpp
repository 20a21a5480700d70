/*
 * Builds a whole PNG in memory and then writes it in one call. Each BGRA row becomes an RGB
 * scanline with filter type 0. The scanlines are wrapped in a zlib stream made only of stored
 * deflate blocks and closed by its Adler-32. Each chunk is framed with its length and a CRC-32.
 */
#include "png_writer.h"

#include <array>
#include <cstdio>

namespace testing_support {
namespace {

// The lookup table is built once, on first use. Inverting on entry and exit gives the standard
// CRC-32, and passing an earlier result as `crc` continues that checksum.
std::uint32_t crc32(const std::uint8_t* data, size_t size, std::uint32_t crc = 0) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// The value is written most significant byte first, as PNG stores its integers: 300 becomes 00 00
// 01 2C.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> s));
}

// The CRC covers the type and the body but not the length in front of them.
void chunk(std::vector<std::uint8_t>& out, const char* type,
           const std::vector<std::uint8_t>& body) {
    put32(out, static_cast<std::uint32_t>(body.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    put32(out, crc32(&out[start], out.size() - start));
}

} // namespace

bool write_png(const std::string& path, int w, int h, const std::vector<std::uint8_t>& bgra) {
    // Extra bytes past w × h × 4 are ignored. The product is formed in size_t.
    if (w < 1 || h < 1 || bgra.size() < static_cast<size_t>(w) * h * 4) return false;
    std::vector<std::uint8_t> raw;
    // Each row holds one filter byte plus 3 bytes per pixel: w = 10, h = 2 gives 62 bytes.
    raw.reserve(static_cast<size_t>(h) * (3 * static_cast<size_t>(w) + 1));
    for (int y = 0; y < h; ++y) {
        raw.push_back(0); // no filter
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = &bgra[(static_cast<size_t>(y) * w + x) * 4];
            raw.push_back(p[2]);
            raw.push_back(p[1]);
            raw.push_back(p[0]);
        }
    }
    // This is the zlib header: deflate with a 32 KiB window and no preset dictionary. 0x7801 is
    // 30721 = 31 × 991, which satisfies the header's divisible-by-31 check.
    std::vector<std::uint8_t> z = {0x78, 0x01};
    // The Adler-32 is taken over the uncompressed scanlines, with the low sum starting at 1.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    for (size_t pos = 0; pos < raw.size() || pos == 0; pos += 65535) {
        // A stored block holds at most 65535 bytes. For example, 70000 bytes become blocks of
        // 65535 and 4465, and only the last one is marked final.
        size_t n = raw.size() - pos < 65535 ? raw.size() - pos : 65535;
        // This byte carries the final-block bit and stored type 00 and pads the rest of the byte.
        // LEN and then its complement NLEN follow, low byte first.
        z.push_back(pos + n >= raw.size() ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(n));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        z.push_back(static_cast<std::uint8_t>(~n));
        z.push_back(static_cast<std::uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
                 raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
        if (pos + n >= raw.size()) break;
    }
    // Unlike the deflate fields, the zlib trailer is big-endian.
    put32(z, (b << 16) | a);

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    put32(ihdr, static_cast<std::uint32_t>(w));
    put32(ihdr, static_cast<std::uint32_t>(h));
    // The five bytes are bit depth 8, colour type 2 (truecolour), then default compression, filter
    // and no interlace.
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0}); // 8-bit RGB
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", {});
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // The fclose result counts too, because a buffered write can fail only when the file is
    // flushed.
    return std::fclose(f) == 0 && ok;
}

} // namespace testing_support
