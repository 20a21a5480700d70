// The conversions between the core's planes and the host's frames, on every path this processor
// has, for widths that do and do not fill the 16- and 32-pixel steps and for padded strides and
// pitches: every byte lands where the plain per-pixel rule puts it, and nothing outside the frame
// is touched.
#include "frame_convert.h"

#include "test_files.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameConvert, EveryPathWidthAndPaddingPutsEachByteInItsPlace) {
    for (vsb::ConvertPath path :
         {vsb::ConvertPath::plain, vsb::ConvertPath::sse2, vsb::ConvertPath::avx2}) {
        if (!vsb::convert_path_available(path)) continue;
        for (int w = 1; w <= 70; ++w) {
            for (int pad : {0, 5, 32}) {
                const int h = 3;
                const std::ptrdiff_t stride = w + pad, pitch = 4 * w + 4 * pad;
                auto planes_in = testing_support::random_bytes(3 * stride * h, w * 10 + pad);
                vsb::RgbPlanes in{};
                for (int p = 0; p < 3; ++p) {
                    in.plane[p] = planes_in.data() + p * stride * h;
                    in.stride[p] = stride;
                }
                std::vector<std::uint8_t> host(pitch * h, 0xA5);
                vsb::planes_to_host(in, w, h, host.data(), pitch, path);
                for (int y = 0; y < h; ++y) {
                    for (std::ptrdiff_t i = 0; i < pitch; ++i) {
                        const std::uint8_t got = host[(h - 1 - y) * pitch + i];
                        const std::ptrdiff_t x = i / 4;
                        const int lane = static_cast<int>(i % 4);
                        const std::uint8_t want = x >= w      ? 0xA5
                                                  : lane == 3 ? vsb::kInputFourthByte
                                                              : in.plane[2 - lane][y * stride + x];
                        ASSERT_EQ(got, want) << "path " << static_cast<int>(path) << " w " << w
                                             << " pad " << pad << " y " << y << " i " << i;
                    }
                }
                // Back again: the colours return, the planes' padding is untouched.
                std::vector<std::uint8_t> planes_out(3 * stride * h, 0x5A);
                vsb::RgbPlanes out{};
                for (int p = 0; p < 3; ++p) {
                    out.plane[p] = planes_out.data() + p * stride * h;
                    out.stride[p] = stride;
                }
                vsb::host_to_planes(host.data(), pitch, w, h, out, path);
                for (size_t i = 0; i < planes_out.size(); ++i) {
                    const bool inside = static_cast<std::ptrdiff_t>(i % stride) < w;
                    ASSERT_EQ(planes_out[i], inside ? planes_in[i] : 0x5A)
                        << "path " << static_cast<int>(path) << " w " << w << " " << i;
                }
            }
        }
    }
}

} // namespace
