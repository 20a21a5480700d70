// The text report of the Bitrate tab's results and the file that holds it.
#pragma once

#include "bitrate.h"

#include <string>
#include <string_view>
#include <vector>

namespace ratewise {

// The video name of the report's first line: the part of `report_path` after the last ':',
// '\' or '/', without the part from its last '.' ("C:\films\report.final.txt" -> "report.final").
std::string ReportVideoName(std::string_view report_path);

// The report's lines (UTF-8, without line ends). `result` holds the texts shown (result labels
// and duration boxes), `state` the persistent values; the "Битрейт аудио: " line appears only in
// audio-bitrate mode.
std::vector<std::string> ReportLines(std::string_view report_path, const BitrateState& state,
                                     const BitrateResult& result, bool audio_bitrate_mode);

// The report file's exact bytes: every line in Windows-1251, each followed by CR LF, no BOM.
std::string ReportFileBytes(std::string_view report_path, const BitrateState& state,
                            const BitrateResult& result, bool audio_bitrate_mode);

// Puts `bytes` into the file at `path` (UTF-8, used unchanged: no extension is added), creating
// it or replacing an older, longer file completely. The bytes go to a new file beside it first,
// which then takes the target's place, so the target is never left half-written. On failure
// nothing is created or changed, `error` gets a short reason and the result is false.
bool WriteReportFile(const std::string& path, std::string_view bytes, std::string& error);

} // namespace ratewise
