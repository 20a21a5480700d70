// The menu, the saved report, the About and History windows, and screenshots of every tab and
// window.
#include "dialog_driver.h"
#include "history_window.h"
#include "window_fixture.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace ratewise_test {
namespace {

using testing_support::save_window_png;

// The report as the user's editor would read it: Windows-1251 bytes, CR LF after every line.
std::string cp1251_lines(const std::vector<std::wstring>& lines) {
    std::string bytes;
    for (const std::wstring& line : lines) {
        if (!line.empty()) {
            // The first call, without a buffer, returns the byte count; the second fills a string
            // of that size. Empty lines skip both calls, since a zero-length input makes the
            // conversion fail; L"" therefore adds only "\r\n".
            int n = WideCharToMultiByte(1251, 0, line.c_str(), static_cast<int>(line.size()),
                                        nullptr, 0, nullptr, nullptr);
            std::string part(static_cast<size_t>(n), '\0');
            WideCharToMultiByte(1251, 0, line.c_str(), static_cast<int>(line.size()), part.data(),
                                n, nullptr, nullptr);
            bytes += part;
        }
        // The last line also gets CR LF, so the expected bytes end with "\r\n".
        bytes += "\r\n";
    }
    return bytes;
}

std::string file_bytes(const std::wstring& path) {
    // Binary mode keeps CR LF exactly as written. A missing file gives an empty string, which then
    // fails the comparison.
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class Windows : public MainWindowTest {
  protected:
    void film(const std::wstring& h, const std::wstring& m) {
        type(*w().HoursBox, h);
        type(*w().MinutesBox, m);
    }
    // Saves through the menu item, answering the save dialog with `path`.
    bool save_as(const std::wstring& path) {
        // Returns whether the save dialog appeared at all. A dialog still open after the answer is
        // closed by drive_owned_window.
        return drive_owned_window(
            w().handle(), [&] { menu_click(ratewise::kSaveResultsItem); },
            [&](HWND dialog) {
                confirm_file_dialog(dialog, path);
                // Replacing a file asks first; say yes.
                if (HWND confirm = wait_for_owned_window(dialog, 3000))
                    PostMessageW(confirm, WM_COMMAND, IDYES, 0);
            });
    }
};

TEST_F(Windows, SavedReportHoldsTheShownResults) {
    // 1 h 30 min is 5400 s. 128 kbit/s over 5400 s is 86400 KB, about 84 Мб, leaving 616 of 700
    // for video. 616 × 1024 × 8 / 5400 ≈ 934 kbit/s, matching the expected report.
    film(L"1", L"30");
    ASSERT_TRUE(w().menu->enabled(ratewise::kSaveResultsItem));
    // The report's title line is expected to be this file name without its extension.
    const std::wstring path = temp_folder() + L"\\Фильм.txt";
    ASSERT_TRUE(save_as(path));
    EXPECT_EQ(file_bytes(path),
              cp1251_lines({L"Название видео: Фильм", L"", L"Размер конечного файла: 700 Мб",
                            L"Размер видео трека: 616 Мб", L"Размер аудио трека: 84 Мб", L"",
                            L"Длительность фильма: 1 час 30 мин 0 сек", L"",
                            L"Битрейт видео: 934 Кбит/с", L"Битрейт аудио: 128 кбит/с", L"",
                            L"Оптимальное разрешение (4:3): 512 на 384",
                            L"Оптимальное разрешение (16:9): 512 на 288"}));
}

TEST_F(Windows, ReportInSizeModeReplacesAnOlderFileAndKeepsTheChosenName) {
    choose(*w().SizePresetBox, 4);
    click_into(*w().CustomSizeBox);
    type(*w().CustomSizeBox, L"1000");
    film(L"2", L"0");
    press(*w().AudioSizeChoice);
    click_into(*w().AudioSizeBox);
    type(*w().AudioSizeBox, L"100");
    const std::wstring path = temp_folder() + L"\\report.final";
    // An older file of 4000 bytes, longer than the report, shows that saving replaces the whole
    // file rather than overwriting only its start.
    std::ofstream(std::filesystem::path(path)) << std::string(4000, 'x');
    ASSERT_TRUE(save_as(path));
    // 1000 − 100 leaves 900 Мб for video, and 900 × 1024 × 8 / 7200 s = 1024 kbit/s. With the
    // audio given by size, no audio bitrate line is expected.
    EXPECT_EQ(
        file_bytes(path),
        cp1251_lines({L"Название видео: report", L"", L"Размер конечного файла: 1000 Мб",
                      L"Размер видео трека: 900 Мб", L"Размер аудио трека: 100 Мб", L"",
                      L"Длительность фильма: 2 час 0 мин 0 сек", L"", L"Битрейт видео: 1024 Кбит/с",
                      L"", L"Оптимальное разрешение (4:3): 512 на 384",
                      L"Оптимальное разрешение (16:9): 512 на 288"}));
    // The chosen name is used as typed: no ".txt" is appended to it.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(path + L".txt")));
}

TEST_F(Windows, SaveIsOfferedOnlyWhileAResultIsShown) {
    // Ctrl+S through the accelerator table, as the message loop sees the key.
    auto press_ctrl_s = [&] {
        // Setting the high bit of VK_CONTROL in this thread's keyboard state makes Ctrl read as
        // held while the key message is handled. The state is cleared again after the pump.
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_CONTROL] = 0x80;
        SetKeyboardState(keys);
        // Posted rather than sent, so the key goes through the message loop that pump() runs
        // instead of straight to the box. lParam 1 is a repeat count of one.
        PostMessageW(w().HoursBox->handle(), WM_KEYDOWN, 'S', 1);
        pump();
        keys[VK_CONTROL] = 0;
        SetKeyboardState(keys);
    };
    bool opened = false;
    // The watcher starts first and waits up to 1.5 s while both the Ctrl+S and the menu attempt
    // run on this thread. `opened` is read only after join.
    std::thread watch([&] { opened = wait_for_owned_window(w().handle(), 1500) != nullptr; });
    press_ctrl_s();
    menu_click(ratewise::kSaveResultsItem);
    watch.join();
    EXPECT_FALSE(opened) << "a disabled save must not open the dialog";

    // Entering a duration produces a result, which is what enables saving for the Ctrl+S below.
    film(L"1", L"30");
    const std::wstring path = temp_folder() + L"\\ctrl_s.txt";
    EXPECT_TRUE(drive_owned_window(w().handle(), press_ctrl_s,
                                   [&](HWND dialog) { confirm_file_dialog(dialog, path); }));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(path)));

    // Cancelling the dialog writes nothing.
    auto files = [&] {
        // Counts the entries in the test folder, so a cancelled dialog must leave the count
        // unchanged.
        return std::distance(std::filesystem::directory_iterator(temp_folder()),
                             std::filesystem::directory_iterator());
    };
    const auto before = files();
    EXPECT_TRUE(drive_owned_window(
        w().handle(), [&] { menu_click(ratewise::kSaveResultsItem); },
        [&](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); }));
    EXPECT_EQ(files(), before);
}

TEST_F(Windows, BrowseTakesTheChosenAudioFile) {
    type(*w().HoursBox, L"1");
    press(*w().AudioSizeChoice);
    // 7 × 1048576 bytes is exactly 7 Мб, so the size box and the audio track result are expected
    // to show 7.
    const std::wstring sound = make_file(L"track.ac3", 7 * 1048576);
    EXPECT_TRUE(drive_owned_window(
        w().handle(), [&] { press(*w().BrowseButton); },
        [&](HWND dialog) { confirm_file_dialog(dialog, sound); }));
    EXPECT_EQ(w().AudioPathBox->text(), sound);
    EXPECT_EQ(w().AudioSizeBox->text(), L"7");
    EXPECT_EQ(w().AudioTrackResult->text(), L"7 Мб");
}

TEST_F(Windows, AboutWindowShowsCreditsLinksAndClosesWithEnter) {
    std::vector<std::wstring> opened;
    // Atomic because the driver thread changes it while the About window's loop, on this thread,
    // calls the handler. It starts at 42 so that the site link opens without complaint.
    std::atomic<INT_PTR> shell_answer{42};
    winui::set_shell_handler([&](const std::wstring& target) {
        opened.push_back(target);
        return shell_answer.load();
    });
    std::vector<std::wstring> texts, message;
    bool main_disabled = false;
    bool seen = drive_owned_window(
        w().handle(), [&] { menu_click(ratewise::kAboutItem); },
        [&](HWND about) {
            wchar_t caption[64] = {};
            GetWindowTextW(about, caption, 64);
            texts = child_texts(about);
            texts.insert(texts.begin(), caption);
            // Read while the About window is open: the main window should be disabled then and
            // enabled again afterwards.
            main_disabled = !IsWindowEnabled(w().handle());
            RECT client{};
            GetClientRect(about, &client);
            EXPECT_EQ(client.right, 279);
            EXPECT_EQ(client.bottom, 164);
            EXPECT_FALSE(save_window_png(about, "ratewise_about").empty());
            // The web site and, failing, the mail form.
            HWND site = FindWindowExW(about, nullptr, L"STATIC", L"https://example.org");
            // A button-down then button-up at (2,2), a point inside the link's static control.
            PostMessageW(site, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
            PostMessageW(site, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
            // Gives the modal loop time to handle the site click before the answer changes.
            // Without it, that click could see 31 and fail too.
            Sleep(200);
            shell_answer = 31; // no mail program
            HWND mail = FindWindowExW(about, nullptr, L"STATIC", L"support@example.org");
            PostMessageW(mail, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
            PostMessageW(mail, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
            // The failed mail link is expected to show a message box owned by the About window.
            // Its texts are kept for the check at the end.
            if (HWND box = wait_for_owned_window(about, 5000)) {
                message = child_texts(box);
                PostMessageW(box, WM_COMMAND, IDOK, 0);
            }
            Sleep(200);
            // Enter presses the default button, Ok, which closes the window.
            PostMessageW(about, WM_KEYDOWN, VK_RETURN, 0);
            // Waits up to about 2 s, in 20 ms steps, for the window to hide.
            for (int i = 0; i < 100 && IsWindowVisible(about); ++i)
                Sleep(20);
            EXPECT_FALSE(IsWindowVisible(about));
        });
    // Clears the stub so later tests do not call into this test's variables.
    winui::set_shell_handler(nullptr);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(main_disabled);
    EXPECT_TRUE(IsWindowEnabled(w().handle()));
    // The main window's caption must be the program title again once the About window is gone.
    EXPECT_EQ(w().text(), ratewise::kProgramTitle);
    for (const wchar_t* expected :
         {L"О программе...", L"Программирование:", L"Служба поддержки:", L"support@example.org",
          L"Веб-сайты Nadrel:", L"https://example.org", L"https://example.net",
          L"Битрейт калькулятор Ratewise version 3.2.3", L"Ok"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
    // Exactly two opens, in click order: the site link, then the mail link with its subject.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], L"https://example.org");
    EXPECT_EQ(opened[1], L"mailto:support@example.org?subject=Ratewise_3.2.3");
    EXPECT_NE(std::find(message.begin(), message.end(), L"Auto method failed."), message.end());
}

TEST_F(Windows, HistoryWindowHoldsTheTenEntries) {
    std::wstring text;
    LONG style = 0, ex_style = 0;
    bool seen = drive_owned_window(
        w().handle(), [&] { menu_click(ratewise::kHistoryItem); },
        [&](HWND history) {
            wchar_t caption[64] = {};
            GetWindowTextW(history, caption, 64);
            EXPECT_STREQ(caption, L"История программы...");
            RECT client{};
            GetClientRect(history, &client);
            EXPECT_EQ(client.right, 438);
            EXPECT_EQ(client.bottom, 352);
            HWND box = FindWindowExW(history, nullptr, L"EDIT", nullptr);
            int length = GetWindowTextLengthW(box);
            // One extra character for the terminating NUL that GetWindowTextW writes; the string
            // is trimmed back afterwards.
            text.resize(static_cast<size_t>(length) + 1);
            GetWindowTextW(box, text.data(), length + 1);
            text.resize(static_cast<size_t>(length));
            style = GetWindowLongW(box, GWL_STYLE);
            ex_style = GetWindowLongW(box, GWL_EXSTYLE);
            EXPECT_FALSE(save_window_png(history, "ratewise_history").empty());
        });
    ASSERT_TRUE(seen);
    EXPECT_TRUE(style & ES_MULTILINE);
    EXPECT_TRUE(style & ES_READONLY);
    EXPECT_TRUE(style & WS_VSCROLL);
    // With no horizontal scroll bar and no auto-scroll, long lines must wrap inside the box.
    EXPECT_FALSE(style & (WS_HSCROLL | ES_AUTOHSCROLL | WS_BORDER));
    EXPECT_FALSE(ex_style & WS_EX_CLIENTEDGE);

    // 136 dashes plus CR LF are 138 characters, which is where the offsets 138 below come from.
    const std::wstring separator(136, L'-');
    ASSERT_EQ(text.substr(0, 138), separator + L"\r\n");
    ASSERT_EQ(text.substr(text.size() - 138), separator + L"\r\n");
    std::vector<std::wstring> versions;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L"\r\n", start);
        ASSERT_NE(end, std::wstring::npos) << "every line ends with CR LF";
        std::wstring line = text.substr(start, end - start);
        // rfind at position 0 tests for the prefix. "Версия " is 7 characters including the space,
        // so substr(7) is the version text.
        if (line.rfind(L"Версия ", 0) == 0)
            versions.push_back(line.substr(7));
        else if (line != separator) {
            EXPECT_EQ(line.substr(0, 2), L"- ") << line;
            EXPECT_EQ(line.back(), L';') << line;
        }
        // Skips the CR LF. The text ends with CR LF, so `start` lands exactly on `text.size()` and
        // the loop ends.
        start = end + 2;
    }
    // Newest first. Some entries keep a trailing colon, as their lines have it.
    EXPECT_EQ(versions,
              (std::vector<std::wstring>{L"3.2.3", L"3.2.2", L"3.2.1", L"3.2", L"3.1", L"3.0:",
                                         L"2.0 Final:", L"2.0b1:", L"1.0b2:", L"1.0b1:"}));
    // Everything after the first separator line up to the CR LF before the next separator: the
    // newest block, without its last line end.
    EXPECT_EQ(text.substr(138, text.find(L"\r\n" + separator, 138) - 138),
              L"Версия 3.2.3\r\n- оптимизирован алгоритм конвертера;\r\n"
              L"- добавлены единицы измерения информации: Тбит, Тбайт;\r\n"
              L"- добавлена ссылка на X Codec Pack;");
}

TEST_F(Windows, MenuExitClosesTheWindow) {
    EXPECT_TRUE(IsWindowVisible(w().handle()));
    // The exit item is expected to hide the main window once the pump has run.
    menu_click(ratewise::kExitItem);
    EXPECT_FALSE(IsWindowVisible(w().handle()));
}

TEST_F(Windows, ScreenshotsOfEveryTab) {
    film(L"1", L"30");
    EXPECT_FALSE(save_window_png(w().handle(), "ratewise_tab_bitrate").empty());
    // After the bitrate tab (index 0) with a result, switches to tabs 1 and 2 and saves a
    // screenshot of each.
    show_tab(1);
    EXPECT_FALSE(save_window_png(w().handle(), "ratewise_tab_converter").empty());
    show_tab(2);
    EXPECT_FALSE(save_window_png(w().handle(), "ratewise_tab_codecs").empty());
}

} // namespace
} // namespace ratewise_test
