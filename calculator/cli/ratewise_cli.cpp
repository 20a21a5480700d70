// ratewise-cli: the calculator's bitrate computation for scripts. Prints the five results the
// window shows (or just the video bitrate) and can save the same report the window saves.
#include "cli_run.h"
#include "console.h"
#include "report.h"

int main(int argc, char** argv) {
    const ratewise_cli::CliSinks io{ratewise_cli::WriteOut, ratewise_cli::WriteErr,
                                    ratewise::WriteReportFile};
    return ratewise_cli::RunCommandLine(ratewise_cli::Utf8Arguments(argc, argv), io);
}
