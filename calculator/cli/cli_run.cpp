// What ratewise-cli does with its command line: checks it, computes, prints, saves the report.
#include "cli_run.h"

#include "audio_file.h"
#include "bitrate.h"
#include "cli_options.h"
#include "number_text.h"
#include "report.h"

#include <cmath>

namespace ratewise_cli {

namespace {

// The exit statuses other than 0. Usage faults also print the usage text on Err; a missing result
// prints only the reason.
constexpr int kExitNoResult = 1;
constexpr int kExitUsage = 2;

int UsageError(const CliSinks& io, const std::string& reason) {
    io.Err("ratewise-cli: " + reason + "\n" + UsageText());
    return kExitUsage;
}

int Failure(const CliSinks& io, const std::string& reason) {
    io.Err("ratewise-cli: " + reason + "\n");
    return kExitNoResult;
}

// Negative numbers and numbers too large for a double cannot come from the window's digit-only
// boxes and would give meaningless results, so the command line refuses them.
bool AcceptableNumber(const std::string& text) {
    const double value = ratewise::ParseNumber(text);
    return std::isfinite(value) && value >= 0.0;
}

// "H:M:S" into the three box texts; an empty part stands for "0", as an emptied box becomes "0".
bool SplitDuration(const std::string& text, ratewise::BitrateInputs& in) {
    // Exactly two colons are needed. "1:30:00" splits into 1, 30 and 00, while "90" and "1:2:3:4"
    // fail. "::" gives three zeros, which later ends in the zero-duration reason.
    const std::size_t first = text.find(':');
    const std::size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    if (second == std::string::npos || text.find(':', second + 1) != std::string::npos)
        return false;
    auto part = [](std::string s) { return s.empty() ? std::string("0") : s; };
    in.HoursText = part(text.substr(0, first));
    in.MinutesText = part(text.substr(first + 1, second - first - 1));
    in.SecondsText = part(text.substr(second + 1));
    return true;
}

// Maps each reason RecalcBitrate can give to its message. None, and any value the switch does not
// list, falls back to plain "no result".
const char* ReasonText(ratewise::NoResultReason reason) {
    switch (reason) {
    case ratewise::NoResultReason::NoDuration:
        return "no result: the duration is zero";
    case ratewise::NoResultReason::NoTargetSize:
        return "no result: the target size is zero";
    case ratewise::NoResultReason::NoAudioSize:
        return "no result: the audio size is empty";
    case ratewise::NoResultReason::AudioNotSmaller:
        return "no result: the audio track is not smaller than the target size";
    case ratewise::NoResultReason::None:
        break;
    }
    return "no result";
}

} // namespace

int RunCommandLine(const std::vector<std::string>& args, const CliSinks& io) {
    std::string error;
    const std::optional<CliOptions> options = ParseCommandLine(args, error);
    if (!options) return UsageError(io, error);
    if (options->Help) {
        io.Out(UsageText());
        return 0;
    }

    // CustomSizeMode makes RecalcBitrate multiply CustomSizeText by 8192. So --size 700 becomes
    // 5734400 kbit, the same total as the first preset.
    ratewise::BitrateInputs in;
    in.CustomSizeMode = true; // a size in MB, as typed into CustomSizeBox
    in.CustomSizeText = *options->Size;
    if (!AcceptableNumber(in.CustomSizeText))
        return UsageError(io, "--size needs a number of MB that is not negative");
    if (!SplitDuration(*options->Duration, in))
        return UsageError(io, "--duration needs hours, minutes and seconds as H:M:S");
    // Each of the three parts must pass the same check as the size, so 1:-5:0 is refused here and
    // never reaches the computation.
    for (const std::string* part : {&in.HoursText, &in.MinutesText, &in.SecondsText})
        if (!AcceptableNumber(*part))
            return UsageError(io, "--duration needs numbers that are not negative");

    // ParseCommandLine never returns options without an audio source, so the None case only
    // completes the switch. The size and file sources both fill AudioSizeText, which RecalcBitrate
    // reads as MB when AudioBitrateMode is false.
    switch (options->Audio) {
    case AudioSource::Bitrate:
        if (!AcceptableNumber(options->AudioValue))
            return UsageError(io, "--audio-bitrate needs a number of kbit/s that is not negative");
        in.AudioBitrateMode = true;
        in.AudioBitrateKbps = ratewise::ParseNumber(options->AudioValue);
        break;
    case AudioSource::Size:
        if (!AcceptableNumber(options->AudioValue))
            return UsageError(io, "--audio-size needs a number of MB that is not negative");
        in.AudioBitrateMode = false;
        in.AudioSizeText = options->AudioValue;
        break;
    case AudioSource::File:
        // A missing file would silently count as no audio at all; say so instead.
        if (!ratewise::IsExistingFile(options->AudioValue))
            return Failure(io, "no audio file at " + OneLine(options->AudioValue));
        in.AudioBitrateMode = false;
        // The file size is truncated to whole MB, so a file under 1 MB gives "0". That counts as a
        // value, not an empty box.
        in.AudioSizeText = ratewise::AudioFileSizeText(options->AudioValue);
        break;
    case AudioSource::None:
        break;
    }

    // A fresh state is used for each run, so nothing carries over. Example: --size 700 --duration
    // 1:30:0 --audio-bitrate 128 gives audio 128 x 5400 = 691200 kbit and video (5734400 - 691200)
    // / 5400 = 933.9, rounded to 934 kbit/s.
    ratewise::BitrateState state;
    const ratewise::BitrateResult result = ratewise::RecalcBitrate(in, state);
    if (!result.HasResult) return Failure(io, ReasonText(result.Reason));

    // The report is written before anything goes to Out. If writing fails, the run prints no
    // results and exits with 1.
    if (options->Report) {
        const std::string bytes =
            ratewise::ReportFileBytes(*options->Report, state, result, in.AudioBitrateMode);
        if (!io.WriteReport(*options->Report, bytes, error))
            return Failure(io, "cannot write the report to " + OneLine(*options->Report) + ": " +
                                   OneLine(error));
    }

    // The plain number is not capped. A bitrate of 9500 prints as 9500, where the full output
    // would show "> 9000 Кбит/с".
    if (options->BitrateOnly) {
        io.Out(ratewise::FormatNumber(state.VideoBitrateValue) + "\n");
    } else {
        // The same five labelled lines the window shows, in the order the usage text lists them.
        io.Out("Битрейт видео: " + result.VideoBitrateResult + "\n" + "Видео трек: " +
               result.VideoTrackResult + "\n" + "Аудио трек: " + result.AudioTrackResult + "\n" +
               "Аспект 4:3: " + result.Resolution43Result + "\n" +
               "Аспект 16:9: " + result.Resolution169Result + "\n");
    }
    return 0;
}

} // namespace ratewise_cli
