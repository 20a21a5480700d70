/*
 * Checks the text and file helpers behind the report: Windows-1251 and wide-text conversion, the
 * video name taken from a report path, and the report lines. The report tests first run
 * RecalcBitrate on a few set inputs to fill a BitrateState, then pass that state and the result to
 * ReportLines or ReportFileBytes. WriteReportFile is checked for full replacement and for failing
 * without side effects. AudioFileSizeMb is checked on real files up to past 2 GiB.
 */
#include "audio_file.h"
#include "report.h"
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

// A "report_file_" prefix keeps these folders apart from the CLI tests' "cli_" folders.
fs::path Folder(const std::string& name) {
    return calc_test::FreshFolder("report_file_" + name);
}
using ratewise::BitrateInputs;
using ratewise::BitrateResult;
using ratewise::BitrateState;

TEST(Windows1251, Encodes) {
    struct Case {
        const char* utf8;
        const char* bytes;
    };
    // Anything Windows-1251 cannot express becomes '?'. That means one '?' per character outside
    // the code page, and one per byte of malformed, cut-off, overlong or surrogate UTF-8.
    const Case cases[] = {
        {"Фильм", "\xD4\xE8\xEB\xFC\xEC"},
        {"АЯаяЁё№", "\xC0\xDF\xE0\xFF\xA8\xB8\xB9"},
        {"х", "\xF5"}, // the Cyrillic letter in "2 х 700 МБ"
        {"€«»—", "\x88\xAB\xBB\x97"},
        {"plain ASCII 1:2", "plain ASCII 1:2"},
        {"中文", "??"},
        {"a\xFF"
         "b",
         "a?b"},                 // malformed byte
        {"\xD0", "?"},           // cut-off sequence
        {"\xC0\xAF", "??"},      // overlong form
        {"\xED\xA0\x80", "???"}, // surrogate in UTF-8
    };
    for (const Case& c : cases)
        EXPECT_EQ(ratewise::Utf8ToWindows1251(c.utf8), c.bytes) << c.utf8;
}

TEST(Windows1251, EveryDefinedByteRoundTrips) {
    for (int b = 1; b < 256; ++b) {
        if (b == 0x98) continue; // not defined in the code page
        const std::string byte(1, static_cast<char>(b));
        // Every other byte must decode to UTF-8 and encode back to itself.
        EXPECT_EQ(ratewise::Utf8ToWindows1251(ratewise::Windows1251ToUtf8(byte)), byte) << b;
    }
}

TEST(WideText, RoundTrips) {
    // Includes the empty text, a path with backslashes and spaces, and a character beyond U+FFFF.
    const std::string texts[] = {"", "Фильм.txt", "report.final", "𝄞 clef", "C:\\Видео\\a b.txt"};
    for (const std::string& t : texts)
        EXPECT_EQ(ratewise::WideToUtf8(ratewise::Utf8ToWide(t)), t);
    EXPECT_EQ(ratewise::Utf8ToWide("Ж"), std::wstring(1, wchar_t(0x0416)));
    // Utf8Length counts characters, not bytes. This text has 12 bytes but 7 characters.
    EXPECT_EQ(ratewise::Utf8Length("Фильм 1"), 7u);
}

TEST(ReportVideoName, FromPath) {
    struct Case {
        const char* path;
        const char* name;
    };
    // The name is the last path part after '\\', '/' or a drive colon, up to its last '.'. A dot
    // in a folder name does not count, and a bare ".txt" leaves an empty name.
    const Case cases[] = {
        {"C:\\Видео\\Фильм.txt", "Фильм"},
        {"report.final.txt", "report.final"},
        {"D:\\reports\\no extension", "no extension"},
        {"C:name.txt", "name"},
        {"C:\\dir.d\\file", "file"},
        {"/home/user/dir.d/Фильм.txt", "Фильм"},
        {".txt", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ratewise::ReportVideoName(c.path), c.name) << c.path;
}

// Takes the inputs by value and fills state through the reference; the report functions read that
// same state.
BitrateResult Compute(BitrateInputs in, BitrateState& state) {
    return ratewise::RecalcBitrate(in, state);
}

// Ends every line with '|', so an empty line shows as "||" in the expected strings.
std::string Join(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines)
        all += l + "|";
    return all;
}

TEST(ReportLines, BitrateMode) {
    BitrateInputs in;
    in.HoursText = "1";
    in.MinutesText = "30";
    BitrateState state;
    const BitrateResult result = Compute(in, state);
    // Only hours and minutes are set, yet the report shows 700 MB and 128 kbit/s. These are the
    // same numbers as the CLI example, and with true here the audio bitrate line is present.
    EXPECT_EQ(Join(ratewise::ReportLines("C:\\Фильм.txt", state, result, true)),
              "Название видео: Фильм||"
              "Размер конечного файла: 700 Мб|"
              "Размер видео трека: 616 Мб|"
              "Размер аудио трека: 84 Мб||"
              "Длительность фильма: 1 час 30 мин 0 сек||"
              "Битрейт видео: 934 Кбит/с|"
              "Битрейт аудио: 128 кбит/с||"
              "Оптимальное разрешение (4:3): 512 на 384|"
              "Оптимальное разрешение (16:9): 512 на 288|");
}

TEST(ReportLines, SizeModeAndCustomSize) {
    BitrateInputs in;
    in.CustomSizeMode = true;
    in.CustomSizeText = "1000";
    in.HoursText = "2";
    in.MinutesText = "75"; // shown as corrected
    in.AudioBitrateMode = false;
    in.AudioSizeText = "100";
    BitrateState state;
    // 1000 MB minus 100 MB of audio leaves the 900 MB video track.
    const BitrateResult result = Compute(in, state);
    EXPECT_EQ(Join(ratewise::ReportLines("report.final.txt", state, result, false)),
              "Название видео: report.final||"
              "Размер конечного файла: 1000 Мб|"
              "Размер видео трека: 900 Мб|"
              "Размер аудио трека: 100 Мб||"
              "Длительность фильма: 2 час 59 мин 0 сек||"
              "Битрейт видео: 686 Кбит/с||"
              "Оптимальное разрешение (4:3): 448 на 336|"
              "Оптимальное разрешение (16:9): 256 на 144|");
}

TEST(ReportFileBytes, Windows1251WithCrLf) {
    BitrateInputs in;
    in.HoursText = "1";
    in.MinutesText = "30";
    BitrateState state;
    const BitrateResult result = Compute(in, state);
    const std::string bytes = ratewise::ReportFileBytes("Фильм.txt", state, result, true);
    // "Название видео: Фильм" and CR LF, then an empty line.
    const std::string head =
        "\xCD\xE0\xE7\xE2\xE0\xED\xE8\xE5 \xE2\xE8\xE4\xE5\xEE: \xD4\xE8\xEB\xFC\xEC\r\n\r\n";
    EXPECT_EQ(bytes.substr(0, head.size()), head);
    // The last 12 bytes are the final resolution line and its CR LF, with no empty line after.
    EXPECT_EQ(bytes.substr(bytes.size() - 12), "512 \xED\xE0 288\r\n");
    std::size_t crlf = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        crlf += bytes[i] == '\r' && bytes[i + 1] == '\n';
    // 13 lines, the four empty ones included, and each ends with CR LF.
    EXPECT_EQ(crlf, 13u);
    // The first LF must come right after the first CR.
    EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1); // no bare LF
}

TEST(WriteReportFile, CreatesAndReplacesWholeFile) {
    const fs::path dir = Folder("replace");
    const fs::path target = dir / FromUtf8("Фильм.txt");
    {
        // The old file is 5000 bytes, far longer than the new five.
        std::ofstream old(target, std::ios::binary);
        old << std::string(5000, 'x');
    }
    std::string error;
    ASSERT_TRUE(ratewise::WriteReportFile(Utf8(target), "new\r\n", error)) << error;
    EXPECT_EQ(ReadAll(target), "new\r\n"); // nothing of the longer old file is left
    ASSERT_TRUE(ratewise::WriteReportFile(Utf8(dir / "no extension"), "x", error)) << error;
    EXPECT_EQ(ReadAll(dir / "no extension"), "x");
    // Two entries, the two written files, so no temporary file remains.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()),
              2); // no leftovers
}

TEST(WriteReportFile, FailsWithoutTouchingAnything) {
    const fs::path dir = Folder("fail");
    std::string error;
    // A parent folder that does not exist must fail and fill error.
    EXPECT_FALSE(ratewise::WriteReportFile(Utf8(dir / "missing" / "r.txt"), "x", error));
    EXPECT_FALSE(error.empty());
    fs::create_directories(dir / "a folder");
    error.clear();
    EXPECT_FALSE(ratewise::WriteReportFile(Utf8(dir / "a folder"), "x", error));
    EXPECT_FALSE(error.empty());
    // An empty path fails too; error is not checked in this case.
    EXPECT_FALSE(ratewise::WriteReportFile("", "x", error));
    EXPECT_TRUE(fs::is_directory(dir / "a folder"));
    // The failures left dir holding only "a folder".
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(AudioFileSizeMb, WholeMegabytes) {
    const fs::path dir = Folder("audio");
    struct Case {
        const char* name;
        std::size_t bytes;
        std::int64_t mb;
    };
    // Megabytes are bytes / 1048576 with the rest dropped: 1048575 gives 0, and 3 × 1048576 + 5
    // gives 3.
    const Case cases[] = {
        {"empty.mp3", 0, 0},
        {"under one.wav", 1048575, 0},
        {"Звук.ac3", 1048576, 1},
        {"three.mp3", 3 * 1048576 + 5, 3},
    };
    for (const Case& c : cases) {
        {
            std::ofstream out(dir / FromUtf8(c.name), std::ios::binary);
            out << std::string(c.bytes, '\0');
        }
        const std::string path = Utf8(dir / FromUtf8(c.name));
        // Even the empty file counts as an existing file.
        EXPECT_TRUE(ratewise::IsExistingFile(path)) << c.name;
        EXPECT_EQ(ratewise::AudioFileSizeMb(path), c.mb) << c.name;
        EXPECT_EQ(ratewise::AudioFileSizeText(path), std::to_string(c.mb)) << c.name;
    }
    // Nothing there, a folder, or a wildcard that would match: no file, size 0.
    for (const std::string& path :
         {Utf8(dir / "missing.mp3"), Utf8(dir), Utf8(dir / "*.mp3"), std::string()}) {
        // A missing file, a folder, a wildcard that would match the written .mp3 files, and an
        // empty path must all report no file and size 0.
        EXPECT_FALSE(ratewise::IsExistingFile(path)) << path;
        EXPECT_EQ(ratewise::AudioFileSizeMb(path), 0) << path;
    }
}

// A sparse file just above 2 GiB counts with its real size, where a 32-bit size would wrap.
TEST(AudioFileSizeMb, BeyondTwoGibibytes) {
    const fs::path file = Folder("large") / "large.wav";
    { std::ofstream(file, std::ios::binary).put('\0'); }
    // Grows the one-byte file to 2 GiB + 3 MiB + 7 bytes without writing the data.
    std::error_code error;
    fs::resize_file(file, (std::uintmax_t(2) << 30) + 3 * 1048576 + 7, error);
    // Where the file system cannot hold a file that size, the test is skipped rather than failed.
    if (error) GTEST_SKIP() << "cannot make a 2 GiB file here: " << error.message();
    // 2^31 bytes are 2048 MB, the 3 MiB add 3, and the 7 bytes are dropped.
    EXPECT_EQ(ratewise::AudioFileSizeMb(Utf8(file)), 2048 + 3);
    fs::remove(file);
}

} // namespace
