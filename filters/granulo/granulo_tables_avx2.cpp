// The normal-table sums built for AVX2 (eight lanes a multiply); granulo_tables_fast.cpp calls
// them only where the processor has it.
#include "granulo_tables_core.h"

namespace granulo {

void sum_draws_avx2(const std::uint32_t (&start)[tables_core::kLanes],
                    std::int32_t (&sum)[tables_core::kLanes]) {
    tables_core::sum_draws(start, sum);
}

} // namespace granulo
