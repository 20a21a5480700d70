#include "units.h"

#include "number_text.h"
#include "prompts.h"

namespace ratewise {

std::optional<std::string> RecalcUnits(std::string_view amount_text, int from_index, int to_index) {
    if (amount_text.empty()) return std::string();
    const int count = static_cast<int>(kInformationUnits.size());
    if (amount_text == kAmountPrompt || from_index < 0 || from_index >= count || to_index < 0 ||
        to_index >= count)
        return std::nullopt;
    // The factors are powers of two (times 8), so their ratio is exact; it is taken first.
    const double ratio = kInformationUnits[static_cast<std::size_t>(from_index)].FactorBits /
                         kInformationUnits[static_cast<std::size_t>(to_index)].FactorBits;
    return FormatNumber(ParseNumber(amount_text) * ratio);
}

} // namespace ratewise
