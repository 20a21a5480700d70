/*
 * Runs the thread's message loops and gives each message first to the form at the root of its
 * window. run marks the form as main, shows it and blocks in GetMessageW until WM_QUIT, while
 * pump_messages only drains what is already waiting. Both go through translate_message, which
 * looks up the root's Control and asks Form::translate.
 */
#include "application.h"

#include "containers.h"

namespace winui {

Application::Application(std::wstring title) : title_(std::move(title)) {
    init_common_controls();
}

int Application::run(Form& main) {
    main.is_main = true;
    main.show();
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!translate_message(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return static_cast<int>(message.wParam);
}

bool translate_message(MSG& message) {
    if (!message.hwnd) return false;
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    auto* form = dynamic_cast<Form*>(Control::from_handle(root));
    return form && form->translate(message);
}

bool pump_messages() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // The quit request is posted again, so the outer loop that owns the program still sees
            // it and ends.
            PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        if (!translate_message(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

} // namespace winui
