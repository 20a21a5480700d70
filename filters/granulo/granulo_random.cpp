#include "granulo_random.h"

namespace granulo {

RandomJump random_jump(std::uint64_t steps) {
    // Square-and-multiply over affine maps: `power` is the map for the current bit's number of
    // steps, `result` collects the bits set in `steps`.
    RandomJump result{1, 0};
    RandomJump power{kRandomMultiplier, kRandomIncrement};
    while (steps != 0) {
        if (steps & 1) result = {power.mul * result.mul, power.mul * result.add + power.add};
        power = {power.mul * power.mul, power.mul * power.add + power.add};
        steps >>= 1;
    }
    return result;
}

} // namespace granulo
