// The "Аспект" group: keeps a picture's proportions when it is scaled. From the source width
// and height and one wanted dimension it computes the other one.
#pragma once

#include <optional>
#include <string>

namespace ratewise {

// The texts of the four boxes and the mode (WidthGivenChoice checked = width mode).
struct AspectInputs {
    std::string SourceWidthText;
    std::string SourceHeightText;
    std::string TargetWidthText;
    std::string TargetHeightText;
    bool WidthMode = true;
};

// New texts for the two target boxes; nullopt leaves a box as it is. The window writes a text
// only when it differs from the box's, which stops the nested run its change event starts.
struct AspectTexts {
    std::optional<std::string> SourceWidthText;
    std::optional<std::string> SourceHeightText;
    std::optional<std::string> TargetWidthText;
    std::optional<std::string> TargetHeightText;
};

// RecalcAspect: in width mode TargetHeightBox gets the whole part of W1 / (W0 / H0), in height
// mode TargetWidthBox gets that of W0 x H1 / H0; a result box shows its result prompt while an
// input is empty. Only the target fields of the answer are ever set.
AspectTexts RecalcAspect(const AspectInputs& inputs);

// The texts written when the user clicks WidthGivenChoice (width_mode true) or
// HeightGivenChoice; `inputs` holds the texts before the click. Enabling the boxes is the
// window's part: in width mode TargetWidthBox is enabled and TargetHeightBox disabled.
AspectTexts SwitchAspectMode(const AspectInputs& inputs, bool width_mode);

} // namespace ratewise
