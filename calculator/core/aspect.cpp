#include "aspect.h"

#include "number_text.h"
#include "prompts.h"

namespace ratewise {
namespace {

bool Usable(const std::string& text) {
    return !text.empty() && text != kPixelsPrompt;
}

// A source dimension must also read as non-zero.
bool UsableSource(const std::string& text) {
    return Usable(text) && ParseInteger(text) != 0;
}

// The whole part of x as the box shows it: x is first rounded to 15 significant digits, then
// the digits before the point are taken (720 for 719.99999999999994).
std::string WholePartText(double x) {
    return std::to_string(ParseInteger(FormatNumber(x)));
}

} // namespace

AspectTexts RecalcAspect(const AspectInputs& in) {
    AspectTexts out;
    const bool sources = UsableSource(in.SourceWidthText) && UsableSource(in.SourceHeightText);
    const double w0 = ParseNumber(in.SourceWidthText);
    const double h0 = ParseNumber(in.SourceHeightText);
    if (in.WidthMode) {
        if (sources && Usable(in.TargetWidthText))
            out.TargetHeightText = WholePartText(ParseNumber(in.TargetWidthText) / (w0 / h0));
        if (in.SourceWidthText.empty() || in.SourceHeightText.empty() || in.TargetWidthText.empty())
            out.TargetHeightText = kHeightResultPrompt;
    } else {
        if (sources && Usable(in.TargetHeightText))
            out.TargetWidthText = WholePartText(w0 * ParseNumber(in.TargetHeightText) / h0);
        if (in.SourceWidthText.empty() || in.SourceHeightText.empty() ||
            in.TargetHeightText.empty())
            out.TargetWidthText = kWidthResultPrompt;
    }
    return out;
}

AspectTexts SwitchAspectMode(const AspectInputs& in, bool width_mode) {
    AspectTexts out;
    if (in.TargetWidthText.empty() || in.TargetHeightText.empty()) {
        out.TargetWidthText = width_mode ? kPixelsPrompt : kWidthResultPrompt;
        out.TargetHeightText = width_mode ? kHeightResultPrompt : kPixelsPrompt;
    }
    if (in.SourceWidthText.empty()) out.SourceWidthText = kPixelsPrompt;
    if (in.SourceHeightText.empty()) out.SourceHeightText = kPixelsPrompt;
    return out;
}

} // namespace ratewise
