// ratewise-cli through its process boundary: arguments in, printed lines, exit code and the
// report file out.
#include "run_process.h"
#include "test_paths.h"
#include "text_encoding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using calc_test::FromUtf8;
using calc_test::ReadAll;
using calc_test::Utf8;

// Each test gets its own folder from FreshFolder, named with a "cli_" prefix. The folder is
// treated as empty when it comes back, and the directory entry counts in ReportFiles and
// UnwritableReportPath depend on that.
fs::path Folder(const std::string& name) {
    return calc_test::FreshFolder("cli_" + name);
}
using Args = std::vector<std::string>;

// Runs the ratewise-cli program with these arguments. Every check below looks only at the returned
// exit_code, out and err.
ProcessResult Cli(const Args& args) {
    return RunProgram("ratewise-cli", args);
}

// Builds the exact bytes a report file must hold. Each line is converted to Windows-1251 and ended
// with CR LF, the last line included, so an expected file always ends in "\r\n".
std::string Windows1251Lines(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& l : lines)
        bytes += ratewise::Utf8ToWindows1251(l) + "\r\n";
    return bytes;
}

// Standard output for 700 MB, 1:30:00 and 128 kbit/s audio: five lines, each ended by a bare '\n'.
// Two argument spellings below and the ReportFiles test all expect exactly this text.
const char* const kExample = "Битрейт видео: 934 Кбит/с\n"
                             "Видео трек: 616 Мб\n"
                             "Аудио трек: 84 Мб\n"
                             "Аспект 4:3: 512 на 384\n"
                             "Аспект 16:9: 512 на 288\n";

// Every case must exit 0, print exactly the expected text and leave standard error empty.
TEST(RatewiseCli, PrintsResults) {
    const fs::path dir = Folder("audio");
    {
        // Writes 3 MiB plus 9 bytes. The last case gives the same 1586 with --audio-size 3, so the
        // extra bytes are dropped when whole megabytes are counted.
        std::ofstream(dir / FromUtf8("Звук.mp3"), std::ios::binary)
            << std::string(3 * 1048576 + 9, 'a');
    }
    struct Case {
        Args args;
        std::string out;
    };
    // The first two cases give the same options as separate words and as "--name=value", in
    // another order. The "> 9000" case and the next one use the same inputs: the full output caps
    // the shown bitrate, while --bitrate-only prints the raw 9429.
    const Case cases[] = {
        {{"--size", "700", "--duration", "1:30:0", "--audio-bitrate", "128"}, kExample},
        {{"--audio-bitrate=128", "--duration=1:30:00", "--size=700"}, kExample},
        {{"--size", "1400", "--duration", "2:0:0", "--audio-size", "100"},
         "Битрейт видео: 1479 Кбит/с\nВидео трек: 1300 Мб\nАудио трек: 100 Мб\n"
         "Аспект 4:3: 640 на 480\nАспект 16:9: 512 на 288\n"},
        {{"--size", "700", "--duration", "0:10:0", "--audio-bitrate", "128"},
         "Битрейт видео: > 9000 Кбит/с\nВидео трек: 691 Мб\nАудио трек: 9 Мб\n"
         "Аспект 4:3: 1024 на 768\nАспект 16:9: 1024 на 576\n"},
        {{"--size", "700", "--duration", "0:10:0", "--audio-bitrate", "128", "--bitrate-only"},
         "9429\n"},
        // Minutes above 59 count as 59: the same as 1:59:00.
        {{"--bitrate-only", "--size", "700", "--duration", "1:75:0", "--audio-bitrate", "128"},
         "675\n"},
        {{"--size", "700", "--duration", "1:0:0", "--audio-file", Utf8(dir / FromUtf8("Звук.mp3")),
          "--bitrate-only"},
         "1586\n"}, // 3 whole MB of audio
        {{"--size", "700", "--duration", "1:0:0", "--audio-size", "3", "--bitrate-only"}, "1586\n"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = Cli(c.args);
        // args[1] and standard error are printed to tell failing cases apart.
        EXPECT_EQ(r.exit_code, 0) << c.args[1] << " " << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

// Exit 1: one line on standard error saying why, nothing on standard output.
TEST(RatewiseCli, NoResult) {
    // The folder exists but holds no "missing.mp3". The folder itself is also passed as an audio
    // file, which must fail.
    const fs::path dir = Folder("no_result");
    // The second case fails on the numbers: 320 kbit/s over 5 hours is 5,760,000 kbit. At 8192
    // kbit per MB that is about 703 MB, more than the 700 MB file. The other cases are zero
    // duration, zero size, audio as large as the file, and three audio paths that are not readable
    // files.
    const Args cases[] = {
        {"--size", "700", "--duration", "0:0:0", "--audio-bitrate", "128"},
        {"--size", "700", "--duration", "5:0:0", "--audio-bitrate", "320"},
        {"--size", "0", "--duration", "1:0:0", "--audio-bitrate", "128"},
        {"--size", "700", "--duration", "1:0:0", "--audio-size", "700"},
        {"--size", "700", "--duration", "1:0:0", "--audio-file", Utf8(dir / "missing.mp3")},
        {"--size", "700", "--duration", "1:0:0", "--audio-file", Utf8(dir)},
        // A line end in a name must not split the message.
        {"--size", "700", "--duration", "1:0:0", "--audio-file", Utf8(dir / "a\nb.mp3")},
    };
    for (const Args& args : cases) {
        const ProcessResult r = Cli(args);
        // In every case here, args[3] and args[5] are the duration and the audio value.
        EXPECT_EQ(r.exit_code, 1) << args[3] << " " << args[5];
        EXPECT_EQ(r.out, "");
        ASSERT_FALSE(r.err.empty());
        // find('\n') equal to size() - 1 means the only newline is the last character, so the
        // message is one line. For the "a\nb.mp3" path this holds only if the newline in the name
        // is escaped.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err; // exactly one line
        // rfind with start 0 can only match at position 0, so it returns 0 exactly when err begins
        // with the prefix.
        EXPECT_EQ(r.err.rfind("ratewise-cli: ", 0), 0u) << r.err;
    }
}

// Exit 2 with the usage on standard error.
TEST(RatewiseCli, BadCommandLine) {
    // The cases are: no arguments, an unknown option, a missing size, duration or audio option,
    // both audio options together, a duration with one or four parts, negative or overflowing
    // numbers, a negative minute, a repeated option, and an option without its value.
    const Args cases[] = {
        {},
        {"--size", "700", "--duration", "1:0:0", "--audio-bitrate", "128", "--frobnicate"},
        {"--size", "700", "--audio-bitrate", "128"},
        {"--duration", "1:0:0", "--audio-bitrate", "128"},
        {"--size", "700", "--duration", "1:0:0"},
        {"--size", "700", "--duration", "1:0:0", "--audio-bitrate", "128", "--audio-size", "10"},
        {"--size", "700", "--duration", "90", "--audio-bitrate", "128"},
        {"--size", "700", "--duration", "1:0:0:0", "--audio-bitrate", "128"},
        {"--size", "-700", "--duration", "1:0:0", "--audio-bitrate", "128"},
        {"--size", "1e999", "--duration", "1:0:0", "--audio-bitrate", "128"},
        {"--size", "700", "--duration", "1:-5:0", "--audio-bitrate", "128"},
        {"--size", "700", "--duration", "1:0:0", "--audio-size", "-1"},
        {"--size", "700", "--size", "650", "--duration", "1:0:0", "--audio-bitrate", "128"},
        {"--size", "700", "--duration", "1:0:0", "--audio-bitrate"},
    };
    for (const Args& args : cases) {
        const ProcessResult r = Cli(args);
        EXPECT_EQ(r.exit_code, 2) << testing::PrintToString(args);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("Usage: ratewise-cli"), std::string::npos) << r.err;
    }
    // The unknown option is shown on the reason's one line, control characters escaped.
    const ProcessResult odd = Cli({"--frob\nnicate\t"});
    // Newline and tab must appear as \x0A and \x09. Only then does everything before the first
    // '\n' hold the whole reason, with the usage on later lines.
    EXPECT_EQ(odd.err.substr(0, odd.err.find('\n')),
              "ratewise-cli: unknown option --frob\\x0Anicate\\x09");

    // --help succeeds even with required options missing. It prints the usage to standard output
    // rather than standard error and exits 0.
    const ProcessResult help = Cli({"--size", "700", "--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.out.rfind("Usage: ratewise-cli --size MB --duration H:M:S", 0), 0u);
    EXPECT_EQ(help.err, "");
}

TEST(RatewiseCli, ReportFiles) {
    const fs::path dir = Folder("report");
    const std::vector<std::string> film{
        "Название видео: Фильм",
        "",
        "Размер конечного файла: 700 Мб",
        "Размер видео трека: 616 Мб",
        "Размер аудио трека: 84 Мб",
        "",
        "Длительность фильма: 1 час 30 мин 0 сек",
        "",
        "Битрейт видео: 934 Кбит/с",
        "Битрейт аудио: 128 кбит/с",
        "",
        "Оптимальное разрешение (4:3): 512 на 384",
        "Оптимальное разрешение (16:9): 512 на 288",
    };
    const fs::path film_path = dir / FromUtf8("Фильм.txt");
    {
        // Comparing the whole file below fails if any of these 4000 old bytes survive past the
        // shorter report.
        std::ofstream(film_path, std::ios::binary) << std::string(4000, '#');
    } // an older, longer file
    ProcessResult r = Cli({"--size", "700", "--duration", "1:30:0", "--audio-bitrate", "128",
                           "--report", Utf8(film_path)});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, kExample);
    // The expected report has 13 lines. The video name is the file name without ".txt".
    EXPECT_EQ(ReadAll(film_path), Windows1251Lines(film));

    // Size mode: no audio bitrate line; the name keeps everything before its last '.'.
    const fs::path final_path = dir / "report.final.txt";
    // In size mode only one empty line separates the video bitrate from the resolutions. The name
    // is "report.final.txt" without its final ".txt".
    r = Cli({"--size", "1400", "--duration", "2:0:0", "--audio-size", "100", "--report",
             Utf8(final_path)});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(ReadAll(final_path), Windows1251Lines({
                                       "Название видео: report.final",
                                       "",
                                       "Размер конечного файла: 1400 Мб",
                                       "Размер видео трека: 1300 Мб",
                                       "Размер аудио трека: 100 Мб",
                                       "",
                                       "Длительность фильма: 2 час 0 мин 0 сек",
                                       "",
                                       "Битрейт видео: 1479 Кбит/с",
                                       "",
                                       "Оптимальное разрешение (4:3): 640 на 480",
                                       "Оптимальное разрешение (16:9): 512 на 288",
                                   }));

    // No extension is added to a name without one.
    const fs::path bare = dir / FromUtf8("отчёт");
    // With --report and --bitrate-only together, standard output holds just the number, and the
    // report is still written.
    r = Cli({"--size", "700", "--duration", "1:30:0", "--audio-bitrate", "128", "--report",
             Utf8(bare), "--bitrate-only"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "934\n");
    // Only the first line is compared. It shows the name "отчёт" used whole, since it has no '.'.
    const std::string first_line = ratewise::Utf8ToWindows1251("Название видео: отчёт\r\n");
    EXPECT_EQ(ReadAll(bare).substr(0, first_line.size()), first_line);
    // Three entries: Фильм.txt, report.final.txt and отчёт. This proves no extension was added and
    // no temporary file was left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
}

TEST(RatewiseCli, UnwritableReportPath) {
    const fs::path dir = Folder("unwritable");
    // This existing directory is the second target. Writing a report over it must fail and leave
    // it as it is.
    fs::create_directories(dir / "a folder");
    // One path lies under a folder that does not exist; the other names a folder. Both must end
    // with exit 1 and a one-line reason.
    for (const fs::path& target : {dir / "missing" / "r.txt", dir / "a folder"}) {
        const ProcessResult r = Cli({"--size", "700", "--duration", "1:30:0", "--audio-bitrate",
                                     "128", "--report", Utf8(target)});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("ratewise-cli: cannot write the report to ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
    // Neither failure created anything: no "missing" folder, "a folder" is still empty, and dir
    // holds only that folder.
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_TRUE(fs::is_empty(dir / "a folder"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

} // namespace
