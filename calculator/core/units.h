// The "Единицы измерения информации" group: amounts of information between bit and byte units
// with binary prefixes (k = 1024).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace ratewise {

struct InformationUnit {
    const char* Text;
    double FactorBits; // how many bits the unit stands for
};
// The ten entries of FromUnitBox and ToUnitBox, in list order.
inline constexpr std::array<InformationUnit, 10> kInformationUnits{{
    {"бит", 1.0},
    {"кбит", 1024.0},
    {"Мбит", 1048576.0},
    {"Гбит", 1073741824.0},
    {"Тбит", 1099511627776.0},
    {"байт", 8.0},
    {"кбайт", 8192.0},
    {"Мбайт", 8388608.0},
    {"Гбайт", 8589934592.0},
    {"Тбайт", 8796093022208.0},
}};

// RecalcUnits: the new text of ResultAmountBox, or nullopt to leave it as it is. An empty
// amount gives ""; the prompt "Введите число" (or a unit index outside the list) changes
// nothing; otherwise FormatNumber(amount x (from factor / to factor)).
std::optional<std::string> RecalcUnits(std::string_view amount_text, int from_index, int to_index);

} // namespace ratewise
