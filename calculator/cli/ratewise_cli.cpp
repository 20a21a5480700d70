// ratewise-cli: the calculator's bitrate computation for scripts. Prints the five results the
// window shows (or just the video bitrate) and can save the same report the window saves.
#include "audio_file.h"
#include "bitrate.h"
#include "cli_options.h"
#include "console.h"
#include "number_text.h"
#include "report.h"

#include <cmath>

namespace {

using ratewise_cli::WriteErr;
using ratewise_cli::WriteOut;

constexpr int kExitNoResult = 1;
constexpr int kExitUsage = 2;

int UsageError(const std::string& reason) {
    WriteErr("ratewise-cli: " + reason + "\n" + ratewise_cli::UsageText());
    return kExitUsage;
}

int Failure(const std::string& reason) {
    WriteErr("ratewise-cli: " + reason + "\n");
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

int Run(const std::vector<std::string>& args) {
    std::string error;
    const std::optional<ratewise_cli::CliOptions> options =
        ratewise_cli::ParseCommandLine(args, error);
    if (!options) return UsageError(error);
    if (options->Help) {
        WriteOut(ratewise_cli::UsageText());
        return 0;
    }

    ratewise::BitrateInputs in;
    in.CustomSizeMode = true; // a size in MB, as typed into CustomSizeBox
    in.CustomSizeText = *options->Size;
    if (!AcceptableNumber(in.CustomSizeText))
        return UsageError("--size needs a number of MB that is not negative");
    if (!SplitDuration(*options->Duration, in))
        return UsageError("--duration needs hours, minutes and seconds as H:M:S");
    for (const std::string* part : {&in.HoursText, &in.MinutesText, &in.SecondsText})
        if (!AcceptableNumber(*part))
            return UsageError("--duration needs numbers that are not negative");

    switch (options->Audio) {
    case ratewise_cli::AudioSource::Bitrate:
        if (!AcceptableNumber(options->AudioValue))
            return UsageError("--audio-bitrate needs a number of kbit/s that is not negative");
        in.AudioBitrateMode = true;
        in.AudioBitrateKbps = ratewise::ParseNumber(options->AudioValue);
        break;
    case ratewise_cli::AudioSource::Size:
        if (!AcceptableNumber(options->AudioValue))
            return UsageError("--audio-size needs a number of MB that is not negative");
        in.AudioBitrateMode = false;
        in.AudioSizeText = options->AudioValue;
        break;
    case ratewise_cli::AudioSource::File:
        // A missing file would silently count as no audio at all; say so instead.
        if (!ratewise::IsExistingFile(options->AudioValue))
            return Failure("no audio file at " + options->AudioValue);
        in.AudioBitrateMode = false;
        in.AudioSizeText = ratewise::AudioFileSizeText(options->AudioValue);
        break;
    case ratewise_cli::AudioSource::None:
        break;
    }

    ratewise::BitrateState state;
    const ratewise::BitrateResult result = ratewise::RecalcBitrate(in, state);
    if (!result.HasResult) return Failure(ReasonText(result.Reason));

    if (options->Report) {
        const std::string bytes =
            ratewise::ReportFileBytes(*options->Report, state, result, in.AudioBitrateMode);
        if (!ratewise::WriteReportFile(*options->Report, bytes, error))
            return Failure("cannot write the report to " + *options->Report + ": " + error);
    }

    if (options->BitrateOnly) {
        WriteOut(ratewise::FormatNumber(state.VideoBitrateValue) + "\n");
    } else {
        WriteOut("Битрейт видео: " + result.VideoBitrateResult + "\n" + "Видео трек: " +
                 result.VideoTrackResult + "\n" + "Аудио трек: " + result.AudioTrackResult + "\n" +
                 "Аспект 4:3: " + result.Resolution43Result + "\n" +
                 "Аспект 16:9: " + result.Resolution169Result + "\n");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return Run(ratewise_cli::Utf8Arguments(argc, argv));
}
