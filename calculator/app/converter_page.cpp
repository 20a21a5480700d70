// The "Аспект/Конвертер" page: the aspect group, the information-unit converter and the
// time-format converter.
#include "aspect.h"
#include "main_window.h"
#include "prompts.h"
#include "time_format.h"
#include "units.h"
#include "wide_text.h"

namespace ratewise {

namespace {

// Adds a digits-only edit box with the window background, centring its text on request. The height
// passed is 0.
winui::Edit& NumberBox(winui::Control& parent, const std::wstring& text, int x, int y, int width,
                       bool centred = false) {
    winui::EditStyle style;
    style.digits = true;
    style.centred = centred;
    auto& box = parent.add<winui::Edit>(text, x, y, width, 0, style);
    box.set_background(COLOR_WINDOW);
    return box;
}

// Adds a combo box with the window background; both flags passed after the width are false.
winui::ComboBox& UnitList(winui::Control& parent, int x, int y, int width) {
    auto& list = parent.add<winui::ComboBox>(x, y, width, false, false);
    list.set_background(COLOR_WINDOW);
    return list;
}

// Adds a decorative » label in Tahoma at height 50 between the left and right columns of a group.
void Arrow(winui::Control& parent, int x, int y, int width, int height) {
    auto& arrow = parent.add<winui::Label>(L"»", x, y, width, height);
    arrow.set_font(winui::Font{L"Tahoma", 50, false, false});
}

// A missing text leaves the box untouched, so no change event and no nested recalculation is
// raised.
void WriteIfSet(winui::Edit& box, const std::optional<std::string>& text) {
    if (text) box.set_text(Wide(*text));
}

// Item 1 means seconds. Item 0 and every other index, including -1 for no selection, mean minutes.
TimeUnit UnitOf(const winui::ComboBox& list) {
    return list.selected() == 1 ? TimeUnit::Seconds : TimeUnit::Minutes;
}

} // namespace

// Builds three groups. The target height box starts disabled because width-given is the starting
// mode. The time parts start disabled, matching the split layout.
void MainWindow::BuildConverterPage(winui::Panel& page) {
    const std::wstring pixels = Wide(kPixelsPrompt);
    // The aspect group takes the page's top-left corner, just above the units group.
    auto& aspect = page.add<winui::GroupBox>(L"Аспект", 2, 2, 311, 118);
    aspect.add<winui::Label>(L"Ширина оригинала:", 16, 16);
    SourceWidthBox = &NumberBox(aspect, pixels, 16, 32, 113);
    aspect.add<winui::Label>(L"Высота оригинала:", 16, 64);
    SourceHeightBox = &NumberBox(aspect, pixels, 16, 80, 113);
    Arrow(aspect, 137, 15, 25, 41);
    Arrow(aspect, 137, 62, 30, 39);
    aspect.add<winui::Label>(L"Нужная ширина:", 170, 16);
    TargetWidthBox = &NumberBox(aspect, pixels, 170, 32, 111);
    aspect.add<winui::Label>(L"Нужная высота:", 170, 64);
    TargetHeightBox = &NumberBox(aspect, Wide(kHeightResultPrompt), 170, 80, 111);
    TargetHeightBox->set_enabled(false);
    WidthGivenChoice = &aspect.add<winui::RadioButton>(L"", 284, 32, 17);
    WidthGivenChoice->set_checked(true);
    HeightGivenChoice = &aspect.add<winui::RadioButton>(L"", 284, 80, 17);

    auto& units = page.add<winui::GroupBox>(L"Единицы измерения информации", 2, 120, 311, 115);
    Arrow(units, 137, 62, 33, 49);
    Arrow(units, 137, 14, 30, 41);
    units.add<winui::Label>(L"Итоговый объём:", 170, 64);
    units.add<winui::Label>(L"Исходный объём:", 16, 64);
    units.add<winui::Label>(L"Единицы измерения:", 170, 15);
    units.add<winui::Label>(L"Единицы измерения:", 16, 16);
    FromUnitBox = &UnitList(units, 16, 32, 113);
    AmountBox = &NumberBox(units, Wide(kAmountPrompt), 16, 80, 113);
    ToUnitBox = &UnitList(units, 170, 32, 111);
    for (const InformationUnit& unit : kInformationUnits) {
        FromUnitBox->add_item(Wide(unit.Text));
        ToUnitBox->add_item(Wide(unit.Text));
    }
    FromUnitBox->select(0);
    ToUnitBox->select(0);
    winui::EditStyle read_only;
    read_only.read_only = true;
    // Read-only with grey text; only RecalcUnits writes to it.
    ResultAmountBox = &units.add<winui::Edit>(L"", 170, 80, 111, 0, read_only);
    ResultAmountBox->set_background(COLOR_WINDOW);
    ResultAmountBox->set_text_colour(COLOR_GRAYTEXT);

    auto& time = page.add<winui::GroupBox>(L"Формат времени", 319, 2, 106, 232);
    PartSecondsLabel = &time.add<winui::Label>(L"Сек:", 72, 180);
    DurationLabel = &time.add<winui::Label>(L"Длительность:", 8, 133);
    time.add<winui::Label>(L"Единицы:", 8, 16);
    PartMinutesLabel = &time.add<winui::Label>(L"Мин:", 40, 180);
    PartHoursLabel = &time.add<winui::Label>(L"Час:", 8, 180);
    TimeUnitBox = &UnitList(time, 8, 32, 90);
    for (const char* item : kTimeUnitItems)
        TimeUnitBox->add_item(Wide(item));
    TimeUnitBox->select(0);
    // Neither direction starts checked, so SplitDuration and JoinDuration return at once until one
    // is clicked.
    SplitChoice = &time.add<winui::RadioButton>(Wide(kSplitCaption), 8, 64);
    JoinChoice = &time.add<winui::RadioButton>(Wide(kJoinCaptionSplitMode), 8, 98);
    DurationBox = &NumberBox(time, L"0", 8, 148, 90);
    PartHoursBox = &NumberBox(time, L"0", 8, 196, 25, true);
    PartMinutesBox = &NumberBox(time, L"0", 40, 196, 25, true);
    PartSecondsBox = &NumberBox(time, L"0", 72, 196, 25, true);
    for (winui::Control* control :
         std::initializer_list<winui::Control*>{PartSecondsLabel, PartMinutesLabel, PartHoursLabel,
                                                PartHoursBox, PartMinutesBox, PartSecondsBox})
        control->set_enabled(false);
}

// Every listed control restores the converter prompts on entry and on mouse down, while
// SourceHeightBox does so only on entry. Edits recalculate their own group.
void MainWindow::WireConverterPage() {
    auto restore = [this] { RestoreConverterPrompts(); };
    for (winui::Control* control : std::initializer_list<winui::Control*>{
             SourceWidthBox, TargetWidthBox, TargetHeightBox, FromUnitBox, ToUnitBox, AmountBox,
             TimeUnitBox, SplitChoice, JoinChoice, DurationBox, PartHoursBox, PartMinutesBox,
             PartSecondsBox}) {
        control->on_enter = restore;
        control->on_mouse_down = restore;
    }
    SourceHeightBox->on_enter = restore;

    // The target boxes are wired too, so RecalcAspect's own writes to them raise one more run,
    // which stops as described there.
    for (winui::Edit* box : {SourceWidthBox, SourceHeightBox, TargetWidthBox, TargetHeightBox})
        box->on_change = [this] { RecalcAspect(); };
    WidthGivenChoice->on_click = [this] { SwitchAspectMode(true); };
    HeightGivenChoice->on_click = [this] { SwitchAspectMode(false); };

    for (winui::Control* control :
         std::initializer_list<winui::Control*>{FromUnitBox, ToUnitBox, AmountBox})
        control->on_change = [this] { RecalcUnits(); };

    TimeUnitBox->on_change = [this] { TimeUnitSwitch(); };
    SplitChoice->on_click = [this] { SplitDirection(); };
    JoinChoice->on_click = [this] { JoinDirection(); };
    DurationBox->on_change = [this] { SplitDuration(); };
    for (winui::Edit* box : {PartHoursBox, PartMinutesBox, PartSecondsBox})
        box->on_change = [this] { JoinDuration(); };
}

// Reads the four pixel boxes and the mode, and lets ratewise::RecalcAspect decide which target to
// fill. A target with no result text keeps what it shows.
void MainWindow::RecalcAspect() {
    AspectInputs in{Utf8(SourceWidthBox->text()), Utf8(SourceHeightBox->text()),
                    Utf8(TargetWidthBox->text()), Utf8(TargetHeightBox->text()),
                    WidthGivenChoice->checked()};
    AspectTexts out = ratewise::RecalcAspect(in);
    // A result is written only when it differs from what the box shows: the write runs this
    // computation once more from the box's change event, and that nested run finds nothing to
    // change, which ends the repetition.
    if (out.TargetWidthText && *out.TargetWidthText != in.TargetWidthText)
        TargetWidthBox->set_text(Wide(*out.TargetWidthText));
    if (out.TargetHeightText && *out.TargetHeightText != in.TargetHeightText)
        TargetHeightBox->set_text(Wide(*out.TargetHeightText));
}

// Recomputes for the new mode from the current texts, writing the newly given side's box first.
// Each write can run RecalcAspect through the box's change event. Afterwards only the given side's
// target box stays editable, and the source boxes are rewritten when the result carries texts for
// them.
void MainWindow::SwitchAspectMode(bool width_mode) {
    AspectInputs in{Utf8(SourceWidthBox->text()), Utf8(SourceHeightBox->text()),
                    Utf8(TargetWidthBox->text()), Utf8(TargetHeightBox->text()), width_mode};
    AspectTexts out = ratewise::SwitchAspectMode(in, width_mode);
    if (width_mode) {
        WriteIfSet(*TargetWidthBox, out.TargetWidthText);
        WriteIfSet(*TargetHeightBox, out.TargetHeightText);
    } else {
        WriteIfSet(*TargetHeightBox, out.TargetHeightText);
        WriteIfSet(*TargetWidthBox, out.TargetWidthText);
    }
    TargetWidthBox->set_enabled(width_mode);
    TargetHeightBox->set_enabled(!width_mode);
    WriteIfSet(*SourceWidthBox, out.SourceWidthText);
    WriteIfSet(*SourceHeightBox, out.SourceHeightText);
}

// When the computation gives no result, the previous result stays shown.
void MainWindow::RecalcUnits() {
    auto result = ratewise::RecalcUnits(Utf8(AmountBox->text()), FromUnitBox->selected(),
                                        ToUnitBox->selected());
    if (result) ResultAmountBox->set_text(Wide(*result));
}

// Returns unless split is checked. This check also makes JoinDuration, raised by the part box
// writes below, return at once instead of rewriting the duration.
void MainWindow::SplitDuration() {
    if (!SplitChoice->checked()) return;
    DurationParts parts = ratewise::SplitDuration(Utf8(DurationBox->text()), UnitOf(*TimeUnitBox));
    PartHoursBox->set_text(Wide(parts.HoursText));
    PartMinutesBox->set_text(Wide(parts.MinutesText));
    PartSecondsBox->set_text(Wide(parts.SecondsText));
}

// Returns unless join is checked. Writing DurationBox raises SplitDuration, which returns because
// split is unchecked. Minutes and seconds are rewritten only when the computation gives new texts
// for them.
void MainWindow::JoinDuration() {
    if (!JoinChoice->checked()) return;
    JoinedDuration joined =
        ratewise::JoinDuration(Utf8(PartHoursBox->text()), Utf8(PartMinutesBox->text()),
                               Utf8(PartSecondsBox->text()), UnitOf(*TimeUnitBox));
    WriteIfSet(*PartMinutesBox, joined.MinutesText);
    WriteIfSet(*PartSecondsBox, joined.SecondsText);
    DurationBox->set_text(Wide(joined.DurationText));
}

// Enables the duration input, disables the parts, and restores the split-mode caption on the join
// choice.
void MainWindow::SplitDirection() {
    DurationLabel->set_enabled(true);
    DurationBox->set_enabled(true);
    for (winui::Control* control :
         std::initializer_list<winui::Control*>{PartHoursLabel, PartMinutesLabel, PartSecondsLabel,
                                                PartHoursBox, PartMinutesBox, PartSecondsBox})
        control->set_enabled(false);
    JoinChoice->set_text(Wide(kJoinCaptionSplitMode));
}

// Enables the parts, disables the duration, and sets the join caption for the chosen unit.
void MainWindow::JoinDirection() {
    for (winui::Control* control :
         std::initializer_list<winui::Control*>{PartHoursLabel, PartMinutesLabel, PartSecondsLabel,
                                                PartHoursBox, PartMinutesBox, PartSecondsBox})
        control->set_enabled(true);
    DurationLabel->set_enabled(false);
    DurationBox->set_enabled(false);
    JoinChoice->set_text(Wide(JoinCaption(UnitOf(*TimeUnitBox))));
}

// Recomputes in the checked direction with the new unit. In split mode with minutes, an over-long
// duration may first be shortened, and then the length limit for that unit is applied. With
// neither direction checked, the join branch runs: JoinDuration returns, but the length limit and
// the caption still change.
void MainWindow::TimeUnitSwitch() {
    const TimeUnit unit = UnitOf(*TimeUnitBox);
    if (SplitChoice->checked()) {
        SplitDuration();
        if (unit == TimeUnit::Minutes) {
            if (auto shorter = ShortenDurationForMinutes(Utf8(DurationBox->text())))
                DurationBox->set_text(Wide(*shorter));
        }
        DurationBox->set_max_length(DurationMaxLength(unit, true));
    } else {
        JoinDuration();
        DurationBox->set_max_length(DurationMaxLength(unit, false));
        JoinChoice->set_text(Wide(JoinCaption(unit)));
    }
}

} // namespace ratewise
