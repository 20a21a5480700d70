// The "Формат времени" group: a duration between one number (minutes or seconds) and hours,
// minutes and seconds.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace ratewise {

// TimeUnitBox: index 0 minutes, index 1 seconds.
enum class TimeUnit { Minutes = 0, Seconds = 1 };
inline constexpr std::array<const char*, 2> kTimeUnitItems{"Минуты", "Секунды"};

// Captions of SplitChoice and JoinChoice.
inline constexpr const char* kSplitCaption = "-> ЧЧ.MM.CC"; // "ЧЧ" Cyrillic, "MM.CC" Latin
inline constexpr const char* kJoinCaptionSplitMode = "-> Мин/Сек";
// JoinChoice's caption for a unit in join mode: "-> Минуты" or "-> Секунды".
const char* JoinCaption(TimeUnit unit);

// The whole part of v / d (d > 0): r = round(v / d) with halves to even, less one when v < r x d.
double WholePart(double v, double d);

// The texts of PartHoursBox, PartMinutesBox, PartSecondsBox.
struct DurationParts {
    std::string HoursText, MinutesText, SecondsText;
};

// SplitDuration (run only while SplitChoice is checked): the parts of DurationBox's number.
DurationParts SplitDuration(std::string_view duration_text, TimeUnit unit);

// JoinDuration (run only while JoinChoice is checked): minutes or seconds above 59 become "59"
// (the corrected texts are returned for the window to write back, nullopt when unchanged) and
// DurationBox gets the joined number.
struct JoinedDuration {
    std::optional<std::string> MinutesText;
    std::optional<std::string> SecondsText;
    std::string DurationText;
};
JoinedDuration JoinDuration(std::string_view hours_text, std::string_view minutes_text,
                            std::string_view seconds_text, TimeUnit unit);

// The unit switch in split mode for minutes: DurationBox's text with its last two characters
// removed when it is longer than 4 characters, otherwise nullopt (no change).
std::optional<std::string> ShortenDurationForMinutes(std::string_view duration_text);

// The most characters a user may type into DurationBox: 4 (split, minutes), 6 (split,
// seconds), 10 (join or no direction chosen, after a unit switch).
int DurationMaxLength(TimeUnit unit, bool split_mode);

} // namespace ratewise
