// White and pink noise: a fresh sample from a kind's tables added to every pixel.
#pragma once

#include "granulo_frame.h"
#include "granulo_random.h"
#include "granulo_tables.h"
#include "worker_pool.h"

namespace granulo {

// One kind over the whole frame, pixel by pixel in storage order, three draws per pixel. The
// reference the fast path is held to.
void add_pixel_noise_plain(const Frame& frame, const KindTables& tables, Random& random);

// White noise (when `white` is given) over the whole frame, then pink noise (when `pink` is
// given): exactly the bytes and the generator state of add_pixel_noise_plain for white and
// then for pink. Both kinds run in one pass over the frame, each from its own place in the
// sequence, several draws at a time. With a pool the frame is cut into bands of rows, each
// starting at its own place in each kind's sequence (the generator's skip-ahead), so the bytes
// and the state left behind are the same for any number of threads. Returns false, with
// nothing changed, when it cannot get its scratch memory.
bool add_pixel_noise(const Frame& frame, const KindTables* white, const KindTables* pink,
                     Random& random, Kernel kernel = Kernel::automatic,
                     vdf::WorkerPool* pool = nullptr);

} // namespace granulo
