#include "bitrate.h"

#include "number_text.h"
#include "prompts.h"

#include <cmath>

namespace ratewise {
namespace {

constexpr double kKbitPerMb = 8192.0;

// A frame size chosen by the width estimate: the row whose lower bound is the largest one not
// above the estimate (the first row has no lower bound).
struct FrameRow {
    double LowerBound;
    const char* Text;
};

constexpr FrameRow kFrames43[] = {
    {-INFINITY, "128 на 96"}, {176, "192 на 144"}, {240, "256 на 192"},   {304, "320 на 240"},
    {368, "384 на 288"},      {432, "448 на 336"}, {496, "512 на 384"},   {560, "576 на 432"},
    {624, "640 на 480"},      {688, "704 на 528"}, {752, "768 на 576"},   {816, "832 на 624"},
    {880, "896 на 672"},      {944, "960 на 720"}, {1008, "1024 на 768"},
};

constexpr FrameRow kFrames169[] = {
    {-INFINITY, "256 на 144"},
    {480, "512 на 288"},
    {736, "768 на 432"},
    {992, "1024 на 576"},
};

template <std::size_t N> const char* PickFrame(const FrameRow (&rows)[N], double width) {
    const char* text = rows[0].Text;
    for (const FrameRow& row : rows)
        if (width >= row.LowerBound) text = row.Text;
    return text;
}

// A box with its prompt or nothing in it gives no value.
bool HoldsValue(const std::string& text) {
    return !text.empty() && text != kSizePrompt;
}

// Hours above 100 read as "100", minutes and seconds above 59 as "59".
std::string ClampText(const std::string& text, double limit, const char* limit_text) {
    return ParseNumber(text) > limit ? std::string(limit_text) : text;
}

std::string MbText(double whole_mb) {
    return FormatNumber(whole_mb) + " Мб";
}

} // namespace

std::string AudioBitrateItemText(int index) {
    if (index < 0 || index >= static_cast<int>(kAudioBitrates.size())) return {};
    return std::to_string(kAudioBitrates[static_cast<std::size_t>(index)]) + kAudioBitrateUnit;
}

// The width estimates were once evaluated in extended precision; here they are plain doubles.
// That cannot change a row: a row boundary B would need bitrate x 16384 / 933 = (B / 4)^2 for
// 4:3 (bitrate x 1024 / 933 = (B / 16)^2 for 16:9), which no whole bitrate meets, and the
// nearest whole bitrates stay far more than a rounding step away from every boundary.
std::string Resolution43Text(double video_bitrate) {
    double w43 = 4.0 * std::sqrt(video_bitrate * 1024.0 / 4.859375 / 12.0);
    return PickFrame(kFrames43, w43);
}

std::string Resolution169Text(double video_bitrate) {
    double w169 = 16.0 * std::sqrt(video_bitrate * 1024.0 / (311.0 / 48.0) / 144.0);
    return PickFrame(kFrames169, w169);
}

BitrateResult RecalcBitrate(const BitrateInputs& in, BitrateState& state) {
    BitrateResult out;
    out.HoursText = ClampText(in.HoursText, 100.0, "100");
    out.MinutesText = ClampText(in.MinutesText, 59.0, "59");
    out.SecondsText = ClampText(in.SecondsText, 59.0, "59");
    const double hours = ParseNumber(out.HoursText);
    const double minutes = ParseNumber(out.MinutesText);
    const double seconds = ParseNumber(out.SecondsText);
    const double duration = hours * 3600.0 + (minutes * 60.0 + seconds);

    if (!in.CustomSizeMode) {
        if (in.SizePresetIndex >= 0 && in.SizePresetIndex < static_cast<int>(kSizePresets.size()))
            state.TotalSizeKbit =
                kSizePresets[static_cast<std::size_t>(in.SizePresetIndex)].TotalSizeKbit;
    } else {
        state.TotalSizeKbit = 0.0;
        if (HoldsValue(in.CustomSizeText))
            state.TotalSizeKbit = ParseNumber(in.CustomSizeText) * kKbitPerMb;
    }

    double audio_kbit = -1.0; // no audio size yet
    if (in.AudioBitrateMode) {
        state.AudioBitrateValue = in.AudioBitrateKbps;
        audio_kbit = state.AudioBitrateValue * duration;
    } else if (HoldsValue(in.AudioSizeText)) {
        audio_kbit = ParseNumber(in.AudioSizeText) * kKbitPerMb;
    }

    const double total = state.TotalSizeKbit;
    if (duration == 0.0)
        out.Reason = NoResultReason::NoDuration;
    else if (total == 0.0)
        out.Reason = NoResultReason::NoTargetSize;
    else if (audio_kbit == -1.0)
        out.Reason = NoResultReason::NoAudioSize;
    else if (!(audio_kbit < total))
        out.Reason = NoResultReason::AudioNotSmaller;
    if (out.Reason != NoResultReason::None) return out;

    state.VideoBitrateValue = RoundHalfEven((total - audio_kbit) / duration);
    out.Resolution43Result = Resolution43Text(state.VideoBitrateValue);
    out.Resolution169Result = Resolution169Text(state.VideoBitrateValue);

    state.AudioTrackMb = RoundHalfEven(audio_kbit / kKbitPerMb);
    state.VideoTrackMb = RoundHalfEven((total - audio_kbit) / kKbitPerMb);
    out.AudioTrackResult =
        state.AudioTrackMb == 0.0 && audio_kbit != 0.0 ? "< 1 Мб" : MbText(state.AudioTrackMb);
    out.VideoTrackResult = state.VideoTrackMb == 0.0 ? "< 1 Мб" : MbText(state.VideoTrackMb);
    if (state.VideoBitrateValue == 0.0)
        out.VideoBitrateResult = "< 1 Кбит/с";
    else if (state.VideoBitrateValue > 9000.0)
        out.VideoBitrateResult = "> 9000 Кбит/с";
    else
        out.VideoBitrateResult = FormatNumber(state.VideoBitrateValue) + " Кбит/с";
    out.HasResult = true;
    return out;
}

} // namespace ratewise
