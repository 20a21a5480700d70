// The trip of one frame through a device session: copies and launches in their order, for whole
// frames and for the two fields of an interlaced frame.
#pragma once

#include "corvane_device.h"

namespace corvane {

struct FrameSettings {
    int method; // 0 KNN, 1 QNLM; anything else leaves the frame as it is
    bool preserve_interlace;
    bool invert_fields;
    float noise_level;
    float blend;
};

// Rows of field A and field B of a frame of h rows: field A holds the even rows (memory order),
// so for an odd h it has one row more.
inline int field_a_rows(int h) {
    return (h + 1) / 2;
}
inline int field_b_rows(int h) {
    return h / 2;
}

// Denoises `source` (w × h pixels, memory order) into `destination` through the session, whose
// buffers were created for w × h. With an unknown method nothing is copied or launched.
void process_frame(DeviceSession& session, const FrameSettings& settings, const HostFrame& source,
                   const HostFrame& destination);

} // namespace corvane
