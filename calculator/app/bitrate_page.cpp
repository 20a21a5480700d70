// The "Битрейт" page: its controls, its modes and switches, and the audio file sources.
#include "audio_file.h"
#include "main_window.h"
#include "prompts.h"
#include "wide_text.h"

namespace ratewise {

namespace {

constexpr int kCustomIndex = 4;        // "Custom..." in SizePresetBox
constexpr int kPresetsReturnIndex = 1; // "Presets..." in PresetsReturnBox

// Adds an edit box that takes only digits, with the window background and a border unless one is
// refused. A height of 0 is passed on to the Edit as given.
winui::Edit& DigitsBox(winui::Control& parent, const std::wstring& text, int x, int y, int width,
                       int height = 0, bool border = true) {
    winui::EditStyle style;
    style.digits = true;
    style.border = border;
    auto& box = parent.add<winui::Edit>(text, x, y, width, height, style);
    box.set_background(COLOR_WINDOW);
    return box;
}

// Adds an empty bold label 14 pixels high. RecalcBitrate fills it and ClearBitrateResults empties
// it.
winui::Label& ResultLabel(winui::Control& parent, int x, int y, int width) {
    auto& label = parent.add<winui::Label>(L"", x, y, width, 14);
    label.set_bold(true);
    return label;
}

} // namespace

// Lays out the page. The preset combo, the return combo and the custom size box share the spot
// near (24,24), and only one size control set is visible at a time: SizePresetBox in preset mode,
// or PresetsReturnBox with CustomSizeBox over it in custom mode.
void MainWindow::BuildBitratePage(winui::Panel& page) {
    const std::wstring size_prompt = Wide(kSizePrompt);
    page.add<winui::Label>(L"Размер конечного файла:", 24, 8);
    SizePresetBox = &page.add<winui::ComboBox>(24, 24, 185);
    for (const SizePreset& preset : kSizePresets)
        SizePresetBox->add_item(Wide(preset.Text));
    // The custom item is appended after the presets, so its index is the preset count;
    // PresetSwitch's kCustomIndex of 4 matches it only while kSizePresets holds four entries.
    SizePresetBox->add_item(Wide(kCustomSizeItem));
    SizePresetBox->select(0);
    // Item 0 starts blank and CustomSync fills it with the typed size, so the closed combo shows
    // that size. Item 1 leads back to the preset list.
    PresetsReturnBox = &page.add<winui::ComboBox>(24, 24, 185, true);
    PresetsReturnBox->add_item(L"");
    PresetsReturnBox->add_item(Wide(ratewise::kPresetsItem));
    PresetsReturnBox->select(0);
    PresetsReturnBox->set_visible(false);
    // Borderless and placed just inside the return combo, so it reads as that combo's text field.
    // It starts with the size prompt.
    CustomSizeBox = &DigitsBox(page, size_prompt, 27, 27, 163, 17, false);
    CustomSizeBox->set_visible(false);

    page.add<winui::Label>(L"Длительность фильма:", 224, 8);
    HoursBox = &DigitsBox(page, L"0", 223, 24, 25);
    page.add<winui::Label>(L"час", 263, 27);
    MinutesBox = &DigitsBox(page, L"0", 284, 24, 25);
    page.add<winui::Label>(L"мин", 325, 27);
    SecondsBox = &DigitsBox(page, L"0", 350, 24, 26);
    page.add<winui::Label>(L"сек", 391, 27);

    page.add<winui::Label>(L"Битрейт аудио:", 24, 56);
    AudioBitrateChoice = &page.add<winui::RadioButton>(L"", 3, 73, 17);
    // Bitrate mode is the starting mode, which is why the audio size, file label, path and browse
    // controls below start disabled.
    AudioBitrateChoice->set_checked(true);
    AudioBitrateBox = &page.add<winui::ComboBox>(24, 72, 185);
    for (int i = 0; i < static_cast<int>(kAudioBitrates.size()); ++i)
        AudioBitrateBox->add_item(Wide(AudioBitrateItemText(i)));
    AudioBitrateBox->select(kDefaultAudioBitrateIndex);

    page.add<winui::Label>(L"Размер аудио дорожки:", 24, 105);
    AudioSizeChoice = &page.add<winui::RadioButton>(L"", 4, 122, 17);
    AudioSizeBox = &DigitsBox(page, size_prompt, 24, 122, 185);
    AudioSizeBox->set_enabled(false);
    AudioFileLabel = &page.add<winui::Label>(L"Аудио файл:", 24, 152);
    AudioFileLabel->set_enabled(false);
    AudioPathBox = &page.add<winui::Edit>(Wide(kPathPrompt), 24, 168, 185, 0);
    AudioPathBox->set_background(COLOR_WINDOW);
    AudioPathBox->set_enabled(false);
    // Files dropped here reach TakeDroppedFile through on_drop.
    AudioPathBox->accept_dropped_files();
    BrowseButton = &page.add<winui::Button>(L"Обзор", 24, 199, 185, 24);
    BrowseButton->set_enabled(false);

    auto& info = page.add<winui::GroupBox>(L"Информация", 224, 66, 185, 79, true);
    info.add<winui::Label>(L"Битрейт видео:", 8, 18);
    VideoBitrateResult = &ResultLabel(info, 92, 18, 85);
    info.add<winui::Label>(L"Видео трек:", 8, 36);
    VideoTrackResult = &ResultLabel(info, 92, 36, 85);
    info.add<winui::Label>(L"Аудио трек:", 8, 54);
    AudioTrackResult = &ResultLabel(info, 92, 54, 85);

    auto& frame = page.add<winui::GroupBox>(L"Оптимальное разрешение", 224, 164, 185, 57, true);
    frame.add<winui::Label>(L"Аспект 4:3", 8, 16);
    Resolution43Result = &ResultLabel(frame, 93, 16, 84);
    frame.add<winui::Label>(L"Аспект 16:9", 8, 32);
    Resolution169Result = &ResultLabel(frame, 93, 32, 84);

    for (winui::ComboBox* box : {SizePresetBox, PresetsReturnBox, AudioBitrateBox})
        box->set_background(COLOR_WINDOW);
}

// Entering or clicking any of the listed boxes restores the prompts in the bitrate page's empty
// boxes, and a click also copies the custom size into the return combo. Each input that feeds the
// result recalculates on change.
void MainWindow::WireBitratePage() {
    auto restore = [this] { RestoreBitratePrompts(); };
    auto restore_and_sync = [this] {
        RestoreBitratePrompts();
        CustomSync();
    };
    auto recalc = [this] { RecalcBitrate(); };

    // The two size combos recalculate through PresetSwitch and ReturnToPresets, which both end in
    // RecalcBitrate, so they are left out of the recalc list below.
    SizePresetBox->on_change = [this] { PresetSwitch(); };
    PresetsReturnBox->on_change = [this] { ReturnToPresets(); };
    for (winui::Control* box : std::initializer_list<winui::Control*>{
             SizePresetBox, PresetsReturnBox, HoursBox, MinutesBox, SecondsBox, AudioBitrateBox}) {
        box->on_enter = restore;
        box->on_mouse_down = restore_and_sync;
    }
    for (winui::Control* box : std::initializer_list<winui::Control*>{
             CustomSizeBox, HoursBox, MinutesBox, SecondsBox, AudioBitrateBox, AudioSizeBox})
        box->on_change = recalc;

    const std::wstring size_prompt = Wide(kSizePrompt), path_prompt = Wide(kPathPrompt);
    // Each handler keeps its own copy of the prompt, because the strings here go out of scope when
    // this function returns.
    auto clear_own = [this](winui::Edit* box, std::wstring prompt) {
        auto handler = [this, box, prompt] { ClearOwnPrompt(*box, prompt.c_str()); };
        box->on_enter = handler;
        box->on_mouse_down = handler;
    };
    // These three boxes empty their own prompt on entry or click, after the others are restored,
    // so the user can type at once.
    clear_own(CustomSizeBox, size_prompt);
    clear_own(AudioSizeBox, size_prompt);
    clear_own(AudioPathBox, path_prompt);

    AudioBitrateChoice->on_click = [this] { AudioBitrateMode(); };
    AudioSizeChoice->on_click = [this] { AudioSizeMode(); };
    // Each key release rechecks the typed path, so the size follows the path as it is typed.
    AudioPathBox->on_key_up = [this] { CheckTypedAudioPath(); };
    AudioPathBox->on_drop = [this](const std::vector<std::wstring>& names) {
        TakeDroppedFile(names);
    };
    BrowseButton->on_click = [this] { BrowseAudioFile(); };
}

// Collects every input as UTF-8 text and hands it, with the shared bitrate state, to the free
// ratewise::RecalcBitrate. Corrected duration texts are written back. Then the five results are
// shown and saving is enabled, or the results stay blank and saving stays disabled.
void MainWindow::RecalcBitrate() {
    BitrateInputs in;
    // Custom size mode is read from the preset combo being hidden, which is the state PresetSwitch
    // leaves.
    in.CustomSizeMode = !SizePresetBox->visible();
    in.SizePresetIndex = SizePresetBox->selected();
    in.CustomSizeText = Utf8(CustomSizeBox->text());
    in.HoursText = Utf8(HoursBox->text());
    in.MinutesText = Utf8(MinutesBox->text());
    in.SecondsText = Utf8(SecondsBox->text());
    in.AudioBitrateMode = AudioBitrateChoice->checked();
    int audio_index = AudioBitrateBox->selected();
    // An index outside the list, such as -1 when nothing is selected, falls back to the audio
    // bitrate value stored in the shared state.
    in.AudioBitrateKbps = audio_index >= 0 && audio_index < static_cast<int>(kAudioBitrates.size())
                              ? kAudioBitrates[static_cast<size_t>(audio_index)]
                              : bitrate_state().AudioBitrateValue;
    in.AudioSizeText = Utf8(AudioSizeBox->text());
    const BitrateResult result = ratewise::RecalcBitrate(in, bitrate_state());

    // A corrected duration goes back into its box; that write runs this computation again from
    // the box's change event, with the same outcome as this run.
    if (result.HoursText != in.HoursText) HoursBox->set_text(Wide(result.HoursText));
    if (result.MinutesText != in.MinutesText) MinutesBox->set_text(Wide(result.MinutesText));
    if (result.SecondsText != in.SecondsText) SecondsBox->set_text(Wide(result.SecondsText));

    // Clearing first means that a run with no result leaves neither old figures nor an enabled
    // save item behind.
    ClearBitrateResults();
    if (!result.HasResult) return;
    VideoBitrateResult->set_text(Wide(result.VideoBitrateResult));
    VideoTrackResult->set_text(Wide(result.VideoTrackResult));
    AudioTrackResult->set_text(Wide(result.AudioTrackResult));
    Resolution43Result->set_text(Wide(result.Resolution43Result));
    Resolution169Result->set_text(Wide(result.Resolution169Result));
    menu->set_enabled(kSaveResultsItem, true);
}

void MainWindow::ClearBitrateResults() {
    for (winui::Label* label : {VideoBitrateResult, AudioTrackResult, VideoTrackResult,
                                Resolution43Result, Resolution169Result})
        label->set_text(L"");
    menu->set_enabled(kSaveResultsItem, false);
}

// The prompt text itself is never copied, so the return combo's blank item stays blank until real
// digits are typed.
void MainWindow::CustomSync() {
    std::wstring custom = CustomSizeBox->text();
    if (custom != Wide(kSizePrompt)) PresetsReturnBox->set_item_text(0, custom);
}

// Restoring runs first because it only fills empty boxes. This box still holds its prompt at that
// moment, so it is then emptied here and is left empty for typing.
void MainWindow::ClearOwnPrompt(winui::Edit& box, const wchar_t* prompt) {
    RestoreBitratePrompts();
    if (box.text() == prompt) box.set_text(L"");
}

// Choosing the custom item swaps in the return combo with the custom size box in front of it. Any
// other choice only recalculates.
void MainWindow::PresetSwitch() {
    if (SizePresetBox->selected() == kCustomIndex) {
        SizePresetBox->set_visible(false);
        PresetsReturnBox->set_visible(true);
        CustomSizeBox->set_visible(true);
        CustomSizeBox->bring_to_front();
    }
    RecalcBitrate();
}

void MainWindow::ReturnToPresets() {
    // Item 1 swaps back to the preset list and selects its first preset. The custom box is sent
    // behind so that it no longer covers the combo.
    if (PresetsReturnBox->selected() == kPresetsReturnIndex) {
        PresetsReturnBox->set_visible(false);
        SizePresetBox->set_visible(true);
        CustomSizeBox->set_visible(false);
        CustomSizeBox->send_to_back();
        SizePresetBox->select(0);
    }
    RecalcBitrate();
}

// Returns to bitrate mode: disables the audio size controls and resets the size and path boxes to
// their prompts. Resetting the size box raises its change event, which recalculates. Empty
// duration boxes get 0 and an empty custom size gets its prompt.
void MainWindow::AudioBitrateMode() {
    for (winui::Control* control : std::initializer_list<winui::Control*>{
             AudioSizeBox, AudioFileLabel, AudioPathBox, BrowseButton})
        control->set_enabled(false);
    AudioBitrateBox->set_enabled(true);
    AudioPathBox->set_text(Wide(kPathPrompt));
    AudioSizeBox->set_text(Wide(kSizePrompt));
    for (winui::Edit* box : {HoursBox, MinutesBox, SecondsBox})
        if (box->text().empty()) box->set_text(L"0");
    if (CustomSizeBox->text().empty()) CustomSizeBox->set_text(Wide(kSizePrompt));
}

// Switches to audio size mode. If neither a path nor a size has been given yet, the results are
// cleared rather than left from bitrate mode.
void MainWindow::AudioSizeMode() {
    AudioSizeBox->set_enabled(true);
    AudioBitrateBox->set_enabled(false);
    for (winui::Control* control :
         std::initializer_list<winui::Control*>{AudioFileLabel, AudioPathBox, BrowseButton})
        control->set_enabled(true);
    for (winui::Edit* box : {HoursBox, MinutesBox, SecondsBox})
        if (box->text().empty()) box->set_text(L"0");
    if (CustomSizeBox->text().empty()) CustomSizeBox->set_text(Wide(kSizePrompt));
    if (AudioPathBox->text() == Wide(kPathPrompt) && AudioSizeBox->text() == Wide(kSizePrompt))
        ClearBitrateResults();
}

// Writing the size text raises the size box's change event, which recalculates with the new file's
// size.
void MainWindow::SetAudioFile(const std::wstring& path) {
    AudioPathBox->set_text(path);
    AudioSizeBox->set_text(Wide(AudioFileSizeText(Utf8(path))));
}

void MainWindow::BrowseAudioFile() {
    std::wstring path;
    // A cancelled dialog changes nothing.
    if (OpenAudioDialog->execute(path)) SetAudioFile(path);
}

// An empty path leaves the size box alone. A path that names no existing file empties the size
// box, which also recalculates.
void MainWindow::CheckTypedAudioPath() {
    std::wstring path = AudioPathBox->text();
    if (path.empty()) return;
    const std::string utf8_path = Utf8(path);
    AudioSizeBox->set_text(IsExistingFile(utf8_path) ? Wide(AudioFileSizeText(utf8_path)) : L"");
}

void MainWindow::TakeDroppedFile(const std::vector<std::wstring>& names) {
    // Only the first of several dropped files is taken.
    if (!names.empty()) SetAudioFile(names.front());
}

} // namespace ratewise
