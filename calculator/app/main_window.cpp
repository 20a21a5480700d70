// Construction of the main window, its menu and the prompt handling shared by the pages.
#include "main_window.h"

#include "about_window.h"
#include "application.h"
#include "history_window.h"
#include "prompts.h"
#include "report.h"
#include "wide_text.h"

#include <commctrl.h>

namespace ratewise {

const wchar_t kProgramTitle[] = L"Битрейт калькулятор Ratewise 3.2.3";

// One bitrate state for the whole process, created on first use and shared by RecalcBitrate and
// SaveReport.
BitrateState& bitrate_state() {
    static BitrateState state;
    return state;
}

// The order matters. The menu comes before the pages because recalculation toggles the save item.
// Tooltips come before BuildCodecsPage, which registers titles with them. Pages are built before
// wiring. Spins and length limits come last, since they need the boxes.
MainWindow::MainWindow(winui::Application& app)
    : winui::Form(kProgramTitle, 233, 154, 437, 286, winui::FormStyle{true, false}),
      application(app) {
    // A new main window starts from the documented initial values (tests build several in one
    // process; the program itself builds one).
    bitrate_state() = BitrateState{};
    BuildMenu();
    winui::init_common_controls();

    SaveReportDialog = std::make_unique<winui::FileDialog>(*this, winui::FileDialog::Mode::save,
                                                           L"Текстовый файл (*.txt)|*.txt");
    OpenAudioDialog = std::make_unique<winui::FileDialog>(
        *this, winui::FileDialog::Mode::open,
        L"Аудио файлы (*.mp3; *.wav; *.ac3; *.wma)|*.mp3; *.wav; *.ac3; *.wma|"
        L"Все файлы (*.*)|*.*");
    OpenAudioDialog->initial_folder = L"c:\\";

    tooltips = std::make_unique<winui::Tooltips>(*this);
    tooltips->set_background(COLOR_GRADIENTINACTIVECAPTION);

    RECT client{};
    GetClientRect(handle(), &client);
    tabs = &add<winui::TabControl>(0, 0, client.right, client.bottom);
    tabs->set_background(COLOR_WINDOW);
    BitratePage = &tabs->add_page(L"Битрейт");
    ConverterPage = &tabs->add_page(L"Аспект/Конвертер");
    CodecsTab = &tabs->add_page(L"Кодеки");
    BuildBitratePage(*BitratePage);
    BuildConverterPage(*ConverterPage);
    BuildCodecsPage(*CodecsTab);

    WireBitratePage();
    WireConverterPage();
    WireCodecsPage();
    // Showing a page puts prompts back into the other page's empty boxes; the codecs page restores
    // both pages.
    BitratePage->on_shown = [this] { RestoreConverterPrompts(); };
    ConverterPage->on_shown = [this] { RestoreBitratePrompts(); };
    CodecsTab->on_shown = [this] {
        RestoreConverterPrompts();
        RestoreBitratePrompts();
    };

    // Each spin sits right of its box; attaching leaves the boxes at their own widths.
    HoursSpin = &BitratePage->add<winui::Spin>(*HoursBox, 248, 24, 12, 22, 0, 100);
    MinutesSpin = &BitratePage->add<winui::Spin>(*MinutesBox, 309, 24, 12, 22, 0, 59);
    SecondsSpin = &BitratePage->add<winui::Spin>(*SecondsBox, 376, 24, 12, 22, 0, 59);

    // Hours take 3 digits and minutes and seconds take 2. Sizes and the duration take 4, and
    // TimeUnitSwitch later resets the duration limit for each unit.
    HoursBox->set_max_length(3);
    MinutesBox->set_max_length(2);
    SecondsBox->set_max_length(2);
    AudioSizeBox->set_max_length(4);
    CustomSizeBox->set_max_length(4);
    DurationBox->set_max_length(4);
    PartHoursBox->set_max_length(3);
    PartMinutesBox->set_max_length(2);
    PartSecondsBox->set_max_length(2);

    centre_on_screen();
}

MainWindow::~MainWindow() {
    // The windows go first, while the menu, dialogs and tooltips they refer to still exist.
    if (handle()) DestroyWindow(handle());
}

void MainWindow::BuildMenu() {
    menu = std::make_unique<winui::Menu>(
        *this, std::vector<std::wstring>{L"&Файл", L"(", L"&Сохранить расчёты\tCtrl+S", L"-",
                                         L"&Выход\tAlt+F4", L")", L"&?", L"(", L"&История",
                                         L"&О программе...", L")"});
    // Ctrl+S saves and Alt+F4 exits. Saving starts disabled until RecalcBitrate shows a result.
    menu->set_accelerator(kSaveResultsItem, FCONTROL, 'S');
    menu->set_accelerator(kExitItem, FALT, VK_F4);
    menu->set_enabled(kSaveResultsItem, false);
    menu->on_item = [this](int item) {
        switch (item) {
        case kSaveResultsItem:
            SaveReport();
            break;
        case kExitItem:
            close();
            break;
        case kHistoryItem:
            ShowHistoryWindow();
            break;
        case kAboutItem:
            ShowAboutWindow();
            break;
        default:
            break;
        }
    };
}

// Empty duration boxes get 0 even while focused. The custom size and path boxes get their prompts
// only when not focused. An empty audio size with neither audio box focused resets both the size
// and the path, so a path is never kept without its size.
void MainWindow::RestoreBitratePrompts() {
    const std::wstring size_prompt = Wide(kSizePrompt), path_prompt = Wide(kPathPrompt);
    for (winui::Edit* box : {HoursBox, MinutesBox, SecondsBox})
        if (box->text().empty()) box->set_text(L"0");
    if (CustomSizeBox->text().empty() && !CustomSizeBox->focused())
        CustomSizeBox->set_text(size_prompt);
    if (AudioPathBox->text().empty() && !AudioPathBox->focused())
        AudioPathBox->set_text(path_prompt);
    if (AudioSizeBox->text().empty() && !AudioSizeBox->focused() && !AudioPathBox->focused()) {
        AudioSizeBox->set_text(size_prompt);
        AudioPathBox->set_text(path_prompt);
    }
}

// First empties a focused box that still shows its prompt, so that typing starts clean. Then every
// empty unfocused box gets its prompt back, and empty time boxes get 0.
void MainWindow::RestoreConverterPrompts() {
    const std::wstring pixels = Wide(kPixelsPrompt), amount = Wide(kAmountPrompt);
    winui::Edit* const pixel_boxes[] = {SourceWidthBox, SourceHeightBox, TargetWidthBox,
                                        TargetHeightBox};
    for (winui::Edit* box : pixel_boxes)
        if (box->text() == pixels && box->focused()) box->set_text(L"");
    if (AmountBox->text() == amount && AmountBox->focused()) AmountBox->set_text(L"");
    for (winui::Edit* box : pixel_boxes)
        if (box->text().empty() && !box->focused()) box->set_text(pixels);
    if (AmountBox->text().empty() && !AmountBox->focused()) AmountBox->set_text(amount);
    for (winui::Edit* box : {DurationBox, PartHoursBox, PartMinutesBox, PartSecondsBox})
        if (box->text().empty() && !box->focused()) box->set_text(L"0");
}

void MainWindow::SaveReport() {
    std::wstring path;
    if (!SaveReportDialog->execute(path)) return;
    // The report shows the texts as they stand in the result labels and duration boxes.
    BitrateResult shown;
    shown.HoursText = Utf8(HoursBox->text());
    shown.MinutesText = Utf8(MinutesBox->text());
    shown.SecondsText = Utf8(SecondsBox->text());
    shown.VideoBitrateResult = Utf8(VideoBitrateResult->text());
    shown.VideoTrackResult = Utf8(VideoTrackResult->text());
    shown.AudioTrackResult = Utf8(AudioTrackResult->text());
    shown.Resolution43Result = Utf8(Resolution43Result->text());
    shown.Resolution169Result = Utf8(Resolution169Result->text());
    shown.HasResult = true;
    const std::string utf8_path = Utf8(path);
    std::string bytes =
        ReportFileBytes(utf8_path, bitrate_state(), shown, AudioBitrateChoice->checked());
    // Failures are not reported to the user.
    std::string error;
    WriteReportFile(utf8_path, bytes, error);
}

void MainWindow::ShowAboutWindow() {
    // The window lives in this stack frame, so it is destroyed as soon as show_modal returns; the
    // same holds for the history window below.
    AboutWindow about(*this);
    about.show_modal();
}

void MainWindow::ShowHistoryWindow() {
    HistoryWindow history(*this);
    history.show_modal();
}

} // namespace ratewise
