/*
 * Turns the Bitrate tab's results into its text report. ReportLines builds the UTF-8 lines from
 * the result texts shown on screen and the persistent state, and takes the first line's name from
 * ReportVideoName. ReportFileBytes encodes those same lines for the file, so the file and any
 * other reader of the lines get the same text.
 */
#include "report.h"

#include "number_text.h"
#include "text_encoding.h"

namespace ratewise {

std::string ReportVideoName(std::string_view report_path) {
    // '/' separates folders too: it cannot occur in a Windows file name, and on Linux it is the
    // only separator.
    const std::size_t slash = report_path.find_last_of(":\\/");
    // A path that ends in a separator gives an empty name.
    std::string_view name =
        slash == std::string_view::npos ? report_path : report_path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // Only the last '.' is cut, and a name with no dot stays whole; C:\films\.txt gives an empty
    // name.
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

std::vector<std::string> ReportLines(std::string_view report_path, const BitrateState& state,
                                     const BitrateResult& result, bool audio_bitrate_mode) {
    // 8192 kbit make one MB, so a TotalSizeKbit of 5734400 is written as "700".
    std::vector<std::string> lines{
        "Название видео: " + ReportVideoName(report_path),
        "",
        "Размер конечного файла: " + FormatNumber(state.TotalSizeKbit / 8192.0) + " Мб",
        "Размер видео трека: " + result.VideoTrackResult,
        "Размер аудио трека: " + result.AudioTrackResult,
        "",
        "Длительность фильма: " + result.HoursText + " час " + result.MinutesText + " мин " +
            result.SecondsText + " сек",
        "",
        "Битрейт видео: " + result.VideoBitrateResult,
    };
    if (audio_bitrate_mode)
        lines.push_back("Битрейт аудио: " + FormatNumber(state.AudioBitrateValue) + " кбит/с");
    lines.push_back("");
    lines.push_back("Оптимальное разрешение (4:3): " + result.Resolution43Result);
    lines.push_back("Оптимальное разрешение (16:9): " + result.Resolution169Result);
    return lines;
}

std::string ReportFileBytes(std::string_view report_path, const BitrateState& state,
                            const BitrateResult& result, bool audio_bitrate_mode) {
    std::string bytes;
    for (const std::string& line : ReportLines(report_path, state, result, audio_bitrate_mode)) {
        // Each line is encoded on its own and the ASCII CR LF is added afterwards, so the line
        // ends never go through the code page conversion.
        bytes += Utf8ToWindows1251(line);
        bytes += "\r\n";
    }
    return bytes;
}

} // namespace ratewise
