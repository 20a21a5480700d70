// The "Битрейт" tab's computation: from the target size, the duration and the audio track, the
// video bitrate, both track sizes and a suggested frame size for 4:3 and 16:9 pictures.
// Units: 1 kbit = 1024 bits and 1 MB = 1024 x 1024 bytes = 8192 kbit.
#pragma once

#include <array>
#include <string>

namespace ratewise {

// One entry of SizePresetBox (index 4, "Custom...", switches to custom mode and has no size).
struct SizePreset {
    const char* Text;
    double TotalSizeKbit;
};
inline constexpr std::array<SizePreset, 4> kSizePresets{{
    {"1 CD (700 МБ)", 5734400},
    {"2 CD (2 х 700 МБ)", 11468800},
    {"1 CD (650 МБ)", 5324800},
    {"2 CD (2 х 650 МБ)", 10649600},
}};
inline constexpr const char* kCustomSizeItem = "Custom...";
// PresetsReturnBox's second item (the first holds the last custom value, initially "").
inline constexpr const char* kPresetsItem = "Presets...";

// AudioBitrateBox entries in kbit/s, each shown as the number and kAudioBitrateUnit.
inline constexpr std::array<int, 22> kAudioBitrates{
    2, 4, 6, 8, 12, 16, 18, 20, 24, 32, 40, 48, 56, 64, 96, 112, 128, 160, 192, 224, 256, 320};
inline constexpr int kDefaultAudioBitrateIndex = 16; // 128 kbit/s
inline constexpr const char* kAudioBitrateUnit = " кбит/с";
// The text of AudioBitrateBox item `index` (e.g. "128 кбит/с"); "" outside the list.
std::string AudioBitrateItemText(int index);

// The values kept between runs of RecalcBitrate, one set for the program (the window keeps it
// beside its main window); the report reads them. A run without a result leaves the values it
// did not reach as they were.
struct BitrateState {
    double TotalSizeKbit = 0;     // target file size, kbit
    double AudioBitrateValue = 0; // audio bitrate of the list entry last used, kbit/s
    double VideoBitrateValue = 0; // computed video bitrate, whole kbit/s
    double AudioTrackMb = 0;      // computed audio track size, whole MB
    double VideoTrackMb = 0;      // computed video track size, whole MB
};

// The Bitrate tab's inputs as the controls hold them.
struct BitrateInputs {
    bool CustomSizeMode = false; // SizePresetBox hidden (PresetsReturnBox and CustomSizeBox shown)
    int SizePresetIndex = 0;     // SizePresetBox selection; outside 0..3 keeps TotalSizeKbit
    std::string CustomSizeText;  // CustomSizeBox; its prompt or "" means no size
    std::string HoursText = "0"; // HoursBox, MinutesBox, SecondsBox
    std::string MinutesText = "0";
    std::string SecondsText = "0";
    bool AudioBitrateMode = true;  // AudioBitrateChoice checked
    double AudioBitrateKbps = 128; // value of the selected AudioBitrateBox entry (bitrate mode)
    std::string AudioSizeText;     // AudioSizeBox (size mode); its prompt or "" means no size
};

// Why a run gave no result, in the order the conditions are checked.
enum class NoResultReason { None, NoDuration, NoTargetSize, NoAudioSize, AudioNotSmaller };

// What RecalcBitrate shows.
struct BitrateResult {
    // The duration texts after clamping (hours above 100 become "100", minutes and seconds
    // above 59 become "59"); equal to the inputs otherwise. The window writes back a text that
    // differs, and the report shows these texts.
    std::string HoursText, MinutesText, SecondsText;
    bool HasResult = false; // SaveResultsItem enabled; when false the five labels are ""
    NoResultReason Reason = NoResultReason::None;
    std::string VideoBitrateResult;  // "934 Кбит/с", "< 1 Кбит/с" or "> 9000 Кбит/с"
    std::string VideoTrackResult;    // "616 Мб" or "< 1 Мб"
    std::string AudioTrackResult;    // "84 Мб", "< 1 Мб" or "0 Мб"
    std::string Resolution43Result;  // "512 на 384"
    std::string Resolution169Result; // "512 на 288"
};

// Runs the whole computation for the given inputs, updating `state` as far as the run gets.
BitrateResult RecalcBitrate(const BitrateInputs& inputs, BitrateState& state);

// The frame-size texts for a whole video bitrate in kbit/s (exposed for tests and the CLI).
std::string Resolution43Text(double video_bitrate);
std::string Resolution169Text(double video_bitrate);

} // namespace ratewise
