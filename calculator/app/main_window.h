// The calculator's one main window: the menu, the three tab pages with all their controls, the
// file dialogs and the tooltip set, and the wiring of every input to its computation.
#pragma once

#include "containers.h"
#include "controls.h"
#include "file_dialog.h"
#include "menu.h"
#include "tooltips.h"

#include "bitrate.h"

#include <memory>

namespace winui {
class Application;
}

namespace ratewise {

// The caption of the main window and the application's title.
extern const wchar_t kProgramTitle[];

// Numbers of the menu template's items.
enum MenuItemNo {
    kFileMenu = 0,
    kSaveResultsItem = 1,
    kExitItem = 3,
    kHistoryItem = 5,
    kAboutItem = 6
};

class MainWindow : public winui::Form {
  public:
    explicit MainWindow(winui::Application& application);
    ~MainWindow() override;

    // Prompt handling shared by the pages.
    void RestoreBitratePrompts();
    void RestoreConverterPrompts();

    // The menu's actions.
    void SaveReport();
    void ShowAboutWindow();
    void ShowHistoryWindow();

    winui::Application& application;
    std::unique_ptr<winui::Menu> menu;
    std::unique_ptr<winui::FileDialog> SaveReportDialog, OpenAudioDialog;
    std::unique_ptr<winui::Tooltips> tooltips;
    winui::TabControl* tabs = nullptr;
    winui::Panel *BitratePage = nullptr, *ConverterPage = nullptr, *CodecsTab = nullptr;

    // "Битрейт"
    winui::ComboBox *SizePresetBox = nullptr, *PresetsReturnBox = nullptr;
    winui::Edit *CustomSizeBox = nullptr, *HoursBox = nullptr, *MinutesBox = nullptr,
                *SecondsBox = nullptr;
    winui::Spin *HoursSpin = nullptr, *MinutesSpin = nullptr, *SecondsSpin = nullptr;
    winui::RadioButton *AudioBitrateChoice = nullptr, *AudioSizeChoice = nullptr;
    winui::ComboBox* AudioBitrateBox = nullptr;
    winui::Edit *AudioSizeBox = nullptr, *AudioPathBox = nullptr;
    winui::Label* AudioFileLabel = nullptr;
    winui::Button* BrowseButton = nullptr;
    winui::Label *VideoBitrateResult = nullptr, *VideoTrackResult = nullptr,
                 *AudioTrackResult = nullptr, *Resolution43Result = nullptr,
                 *Resolution169Result = nullptr;

    // "Аспект/Конвертер"
    winui::Edit *SourceWidthBox = nullptr, *SourceHeightBox = nullptr, *TargetWidthBox = nullptr,
                *TargetHeightBox = nullptr;
    winui::RadioButton *WidthGivenChoice = nullptr, *HeightGivenChoice = nullptr;
    winui::ComboBox *FromUnitBox = nullptr, *ToUnitBox = nullptr;
    winui::Edit *AmountBox = nullptr, *ResultAmountBox = nullptr;
    winui::ComboBox* TimeUnitBox = nullptr;
    winui::RadioButton *SplitChoice = nullptr, *JoinChoice = nullptr;
    winui::Label *DurationLabel = nullptr, *PartHoursLabel = nullptr, *PartMinutesLabel = nullptr,
                 *PartSecondsLabel = nullptr;
    winui::Edit *DurationBox = nullptr, *PartHoursBox = nullptr, *PartMinutesBox = nullptr,
                *PartSecondsBox = nullptr;

    // "Кодеки"
    winui::ScrollPanel* CodecsPage = nullptr;
    std::vector<winui::LinkLabel*> CodecTitles;

  private:
    void BuildMenu();
    void BuildBitratePage(winui::Panel& page);
    void BuildConverterPage(winui::Panel& page);
    void BuildCodecsPage(winui::Panel& page);
    void WireBitratePage();
    void WireConverterPage();
    void WireCodecsPage();

    // "Битрейт" handlers.
    void RecalcBitrate();
    void ClearBitrateResults();
    void CustomSync();
    void ClearOwnPrompt(winui::Edit& box, const wchar_t* prompt);
    void PresetSwitch();
    void ReturnToPresets();
    void AudioBitrateMode();
    void AudioSizeMode();
    void BrowseAudioFile();
    void CheckTypedAudioPath();
    void TakeDroppedFile(const std::vector<std::wstring>& names);
    void SetAudioFile(const std::wstring& path);

    // "Аспект/Конвертер" handlers.
    void RecalcAspect();
    void SwitchAspectMode(bool width_mode);
    void RecalcUnits();
    void SplitDuration();
    void JoinDuration();
    void SplitDirection();
    void JoinDirection();
    void TimeUnitSwitch();

    void ScrollCodecsPage(WPARAM wparam);
};

// The computation state of the "Битрейт" tab, kept beside the main window (one set for the
// program); the report reads it.
BitrateState& bitrate_state();

} // namespace ratewise
