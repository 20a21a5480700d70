// The "Кодеки" page: a scrolling panel of codec-pack descriptions with links to their download
// pages, scrolled by the mouse wheel in steps of 100 pixels.
#include "codec_texts.h"
#include "main_window.h"

#include <algorithm>

namespace ratewise {

namespace {

constexpr int kLineStep = 16;
constexpr int kWheelStep = 100;
// The largest scroll position the wheel sets.
constexpr int kLastWheelPosition = 394;
// The bottom of the last description.
constexpr int kContentBottom = 630;

} // namespace

void MainWindow::BuildCodecsPage(winui::Panel& page) {
    page.set_background(COLOR_WINDOW);
    RECT area{};
    GetClientRect(page.handle(), &area);
    CodecsPage = &page.add<winui::ScrollPanel>(0, 0, area.right, area.bottom, kLineStep);
    CodecsPage->set_background(COLOR_WINDOW);
    for (const CodecPack& pack : kCodecPacks) {
        auto& title = CodecsPage->add<winui::LinkLabel>(pack.title, 2, pack.title_y);
        title.set_bold(true);
        title.target = pack.download_page;
        tooltips->add(title, pack.tooltip);
        CodecTitles.push_back(&title);
        for (const CodecDescription& description : pack.descriptions) {
            if (!description.text) continue;
            auto& label = CodecsPage->add<winui::Label>(description.text, 2, description.y, 400,
                                                        description.height);
            label.set_word_wrap(true);
        }
    }
    // The scrollable height lets the scroll bar reach every position the wheel sets, whatever
    // the height of the page.
    RECT panel{};
    GetClientRect(CodecsPage->handle(), &panel);
    CodecsPage->set_content_height(
        std::max<int>(kContentBottom, kLastWheelPosition + panel.bottom));
}

void MainWindow::WireCodecsPage() {
    // The panel takes the keyboard focus when the mouse enters it, so that wheel messages
    // reach it.
    CodecsPage->on_mouse_enter = [this] { CodecsPage->focus(); };
    CodecsPage->on_mouse_wheel = [this](WPARAM wparam, LPARAM) { ScrollCodecsPage(wparam); };
}

void MainWindow::ScrollCodecsPage(WPARAM wparam) {
    const int position = CodecsPage->scroll_position();
    // Any delta counts as one step; a high word above 0x7F00 is a negative delta (toward the
    // user), which moves the contents up.
    if (HIWORD(wparam) > 0x7F00) {
        const int rest = kLastWheelPosition - position;
        const int step = rest >= kWheelStep ? kWheelStep : rest;
        CodecsPage->scroll_content(-step);
        CodecsPage->set_scroll_position(position + step);
    } else if (position > 0) {
        const int step = std::min(position, kWheelStep);
        CodecsPage->scroll_content(step);
        CodecsPage->set_scroll_position(position - step);
    }
}

} // namespace ratewise
