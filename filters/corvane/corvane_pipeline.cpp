#include "corvane_pipeline.h"

#include "corvane_kernels.h"

#include <cstddef>
#include <cstring>

namespace corvane {

void process_frame(DeviceSession& session, const FrameSettings& settings, const HostFrame& source,
                   const HostFrame& destination) {
    if (settings.method != kMethodKnn && settings.method != kMethodQnlm) {
        // Any other method passes the frame on; separate buffers get a copy of it.
        if (source.data == destination.data) return;
        for (int y = 0; y < source.rows; ++y)
            std::memcpy(destination.data + destination.pitch * y, source.data + source.pitch * y,
                        4 * static_cast<std::size_t>(source.width));
        return;
    }
    const int w = source.width, h = source.rows;
    const float k = 1.0f / (settings.noise_level * settings.noise_level); // 0 gives +infinity
    const int m = settings.method;
    if (!settings.preserve_interlace) {
        session.copy_host_to_image(source);
        session.denoise(m, Buffer::output, w, h, k, settings.blend);
    } else {
        // Each field is denoised as a picture of its own: the kernels clamp their reads to the
        // field's rows, so nothing of the other field or an earlier frame leaks in.
        const int rows_a = field_a_rows(h), rows_b = field_b_rows(h);
        session.copy_host_to_buffer(source, Buffer::input);
        session.split_fields(Buffer::input, Buffer::field_a, Buffer::field_b, w, h);
        session.copy_buffer_to_image(Buffer::field_a, rows_a);
        session.denoise(m, Buffer::field_out_a, w, rows_a, k, settings.blend);
        if (rows_b > 0) {
            session.copy_buffer_to_image(Buffer::field_b, rows_b);
            session.denoise(m, Buffer::field_out_b, w, rows_b, k, settings.blend);
        }
        // The last row of an odd frame has no partner to change places with: swapped or not it
        // comes from field A, so the swapped mux finds it at the end of field B's buffer.
        if (settings.invert_fields && rows_a > rows_b)
            session.copy_row(Buffer::field_out_a, rows_a - 1, Buffer::field_out_b, rows_a - 1);
        const Buffer first = settings.invert_fields ? Buffer::field_out_b : Buffer::field_out_a;
        const Buffer second = settings.invert_fields ? Buffer::field_out_a : Buffer::field_out_b;
        session.mux_fields(Buffer::output, first, second, w, h);
    }
    session.copy_buffer_to_host(Buffer::output, destination);
}

} // namespace corvane
