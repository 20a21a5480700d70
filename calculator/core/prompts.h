// Prompt texts shown in empty input boxes. A box showing its prompt gives no value to the
// computations, exactly like an empty box.
#pragma once

namespace ratewise {

// CustomSizeBox and AudioSizeBox.
inline constexpr const char* kSizePrompt = "Введите значение в Мб";
// AudioPathBox.
inline constexpr const char* kPathPrompt = "Введите путь к файлу";
// The four boxes of the aspect group while they are inputs.
inline constexpr const char* kPixelsPrompt = "Введите в пикселах";
// TargetWidthBox and TargetHeightBox while they are results.
inline constexpr const char* kWidthResultPrompt = "Ширина в пикселах";
inline constexpr const char* kHeightResultPrompt = "Высота в пикселах";
// AmountBox.
inline constexpr const char* kAmountPrompt = "Введите число";

} // namespace ratewise
