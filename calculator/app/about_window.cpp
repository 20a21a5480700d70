/*
 * Builds the About window: bold headings and plain labels, three link labels with tooltips, and an
 * Ok button that closes it. The support link still shows the plain address, but its target is
 * replaced by a mail target, and a failed open brings up a warning box. The window owns its
 * tooltip set. The destructor destroys the window handle before the members are released.
 */
#include "about_window.h"

#include "main_window.h"

namespace ratewise {

const wchar_t kSupportAddress[] = L"support@example.org";
const wchar_t kFirstWebSite[] = L"https://example.org";
const wchar_t kSecondWebSite[] = L"https://example.net";

// Joins the mailto scheme, the support address and a fixed subject query into one string, so that
// the link opens a mail form rather than treating the bare address as a target.
std::wstring SupportMailTarget() {
    return std::wstring(L"mailto:") + kSupportAddress + L"?subject=" + L"Ratewise_3.2.3";
}

namespace {

// Adds a label to parent in parent's font face at the given height, bold on request and never
// underlined, and returns it so that callers can keep a pointer.
winui::Label& Text(winui::Control& parent, const std::wstring& text, int x, int y, int height,
                   bool bold = false) {
    auto& label = parent.add<winui::Label>(text, x, y);
    label.set_font(winui::Font{parent.font().face, height, bold, false});
    return label;
}

// Like Text, but the shown text and the target both start as the given target, and the font is
// underlined.
winui::LinkLabel& Link(winui::Control& parent, const std::wstring& target, int x, int y,
                       int height) {
    auto& link = parent.add<winui::LinkLabel>(target, x, y);
    link.set_font(winui::Font{parent.font().face, height, false, true});
    link.target = target;
    return link;
}

} // namespace

AboutWindow::AboutWindow(winui::Form& owner)
    : winui::Form(L"О программе...", 262, 247, 279, 164, winui::FormStyle{false, false}, &owner) {
    set_background(COLOR_WINDOW);
    tooltips = std::make_unique<winui::Tooltips>(*this);
    tooltips->set_background(COLOR_GRADIENTINACTIVECAPTION);

    Text(*this, L"Программирование:", 10, 8, 14, true);
    Text(*this, L"Команда Nadrel", 9, 30, 14);
    Text(*this, L"и её тестировщики", 9, 46, 14);
    Text(*this, L"Служба поддержки:", 8, 68, 10, true);
    SupportLink = &Link(*this, kSupportAddress, 148, 68, 14);
    // Only the click target changes here; the label keeps showing the plain address set by Link.
    SupportLink->target = SupportMailTarget();
    tooltips->add(*SupportLink, L"Написать письмо в службу поддержки");
    // The mail form is the one failure the program reports.
    SupportLink->on_opened = [this](INT_PTR result) {
        // A result of 32 or less counts as a failure and brings up the warning; any larger result
        // shows nothing.
        if (result <= 32)
            MessageBoxW(handle(), L"Auto method failed.", kProgramTitle,
                        MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
    };
    Text(*this, L"Веб-сайты Nadrel:", 148, 8, 14, true);
    FirstSiteLink = &Link(*this, kFirstWebSite, 148, 30, 14);
    tooltips->add(*FirstSiteLink, L"Посетить сайт");
    SecondSiteLink = &Link(*this, kSecondWebSite, 148, 46, 10);
    tooltips->add(*SecondSiteLink, L"Посетить сайт");
    Text(*this, L"Битрейт калькулятор Ratewise version 3.2.3", 9, 90, 14);
    Text(*this, L"Бесплатная программа. © Nadrel", 9, 106, 14);

    OkButton = &add<winui::Button>(L"Ok", 95, 130, 85, 24);
    // Ok does nothing but close the window.
    OkButton->on_click = [this] { close(); };
    // The window is made anew for every showing, so Ok is the default button each time.
    set_default_button(OkButton);
    centre_on_screen();
}

AboutWindow::~AboutWindow() {
    // The windows go first, while the tooltip set they are registered with still exists.
    if (handle()) DestroyWindow(handle());
}

} // namespace ratewise
