// The "Кодеки" tab: wheel scrolling, links with their tooltips, hover colour and hand cursor.
#include "window_fixture.h"

#include <commctrl.h>

namespace ratewise_test {
namespace {

// Each test starts on the codecs tab, index 2.
class CodecsTab : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        show_tab(2);
    }
    winui::ScrollPanel& panel() { return *w().CodecsPage; }
    // The first title's top shows how far the panel's contents have moved.
    int first_title_top() { return w().CodecTitles.front()->bounds().top; }
    // Asks the link's parent for its WM_CTLCOLORSTATIC handling on a DC of the link and reads back
    // the text colour it set, the colour the link is painted in.
    COLORREF link_colour(winui::Control& link) {
        HDC dc = GetDC(link.handle());
        SendMessageW(GetParent(link.handle()), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                     reinterpret_cast<LPARAM>(link.handle()));
        COLORREF colour = GetTextColor(dc);
        ReleaseDC(link.handle(), dc);
        return colour;
    }
};

TEST_F(CodecsTab, WheelScrollsInStepsOfAHundredUpTo394) {
    const int top = first_title_top();
    const int toward_user = -120, away = 120;
    // Each notch of 120 toward the user scrolls 100 down, stopping at 394; a delta of -1 still
    // counts as one step, and three notches away still move only 100.
    const struct {
        int delta;
        int position;
    } steps[] = {{toward_user, 100}, {toward_user, 200}, {toward_user, 300}, {toward_user, 394},
                 {toward_user, 394}, {away, 294},        {-1, 394},          {away * 3, 294}};
    for (const auto& step : steps) {
        wheel(panel(), step.delta);
        EXPECT_EQ(panel().scroll_position(), step.position) << step.delta;
        EXPECT_EQ(first_title_top(), top - step.position) << "the contents follow the position";
    }
}

TEST_F(CodecsTab, WheelAwayBelowOneStepReturnsToTheTop) {
    const int top = first_title_top();
    // Three line steps of 16 put the position at 48, less than one wheel step.
    for (int i = 0; i < 3; ++i)
        SendMessageW(panel().handle(), WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(panel().scroll_position(), 48); // line step 16
    EXPECT_EQ(first_title_top(), top - 48);
    // A wheel step away from 48 stops at 0 instead of going below the top.
    wheel(panel(), 120);
    EXPECT_EQ(panel().scroll_position(), 0);
    EXPECT_EQ(first_title_top(), top);
    wheel(panel(), 120); // at the top nothing happens
    EXPECT_EQ(panel().scroll_position(), 0);
    EXPECT_EQ(first_title_top(), top);
}

TEST_F(CodecsTab, MouseEnteringThePanelTakesTheFocus) {
    click_into(*w().tabs);
    // A mouse move alone, with the tab control focused, makes the panel take the focus.
    SendMessageW(panel().handle(), WM_MOUSEMOVE, 0, MAKELPARAM(200, 150));
    EXPECT_EQ(GetFocus(), panel().handle());
}

TEST_F(CodecsTab, TitlesAreLinksWithTooltips) {
    const wchar_t* titles[] = {L"DivX Pro",
                               L"XviD",
                               L"Nimo Codecs",
                               L"ACE Mega CoDecS Pack",
                               L"Codec Pack All in 1",
                               L"K-Lite Codec Pack",
                               L"X Codec Pack"};
    const int title_tops[] = {2, 106, 170, 234, 298, 363, 557};
    ASSERT_EQ(w().CodecTitles.size(), 7u);
    std::vector<std::wstring> opened;
    // The handler records each target a link opens instead of launching it, and is cleared once
    // the links are clicked.
    winui::set_shell_handler([&](const std::wstring& target) {
        opened.push_back(target);
        return INT_PTR{42};
    });
    for (size_t i = 0; i < 7; ++i) {
        winui::LinkLabel& title = *w().CodecTitles[i];
        EXPECT_EQ(title.text(), titles[i]);
        EXPECT_EQ(title.bounds().top, title_tops[i]);
        EXPECT_TRUE(title.font().bold);
        EXPECT_EQ(w().tooltips->text_of(title), std::wstring(L"Скачать ") + titles[i]);
        SendMessageW(title.handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        SendMessageW(title.handle(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
        pump();
    }
    winui::set_shell_handler(nullptr);
    ASSERT_EQ(opened.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        // rfind from position 0 tests a prefix; each target must start with it and differ from
        // every earlier one.
        EXPECT_EQ(opened[i].rfind(L"https://example.org/", 0), 0u) << opened[i];
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(opened[i], opened[j]);
    }
    // The tooltip background is the system's inactive-caption gradient colour.
    EXPECT_EQ(SendMessageW(w().tooltips->handle(), TTM_GETTIPBKCOLOR, 0, 0),
              static_cast<LRESULT>(GetSysColor(COLOR_GRADIENTINACTIVECAPTION)));
}

TEST_F(CodecsTab, LinksLightUpUnderTheMouseWithAHandCursor) {
    winui::LinkLabel& link = *w().CodecTitles[1];
    EXPECT_EQ(link_colour(link), GetSysColor(COLOR_WINDOWTEXT));
    // A mouse move switches the text to the highlight colour; WM_SETCURSOR must be handled
    // (nonzero) and set the hand; WM_MOUSELEAVE restores the normal colour.
    SendMessageW(link.handle(), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(link_colour(link), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_TRUE(SendMessageW(link.handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(link.handle()),
                             MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
    SendMessageW(link.handle(), WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(link_colour(link), GetSysColor(COLOR_WINDOWTEXT));
}

// Showing the codecs tab restores the emptied boxes of both other tabs, each to its prompt or to
// 0.
TEST_F(CodecsTab, ShowingThePageRestoresBothTabsPrompts) {
    show_tab(0);
    click_into(*w().HoursBox);
    type(*w().HoursBox, L"");
    type(*w().AudioPathBox, L"");
    show_tab(1);
    type(*w().AmountBox, L"");
    type(*w().DurationBox, L"");
    show_tab(2);
    EXPECT_EQ(w().HoursBox->text(), L"0");
    EXPECT_EQ(w().AudioPathBox->text(), L"Введите путь к файлу");
    EXPECT_EQ(w().AmountBox->text(), L"Введите число");
    EXPECT_EQ(w().DurationBox->text(), L"0");
}

} // namespace
} // namespace ratewise_test
