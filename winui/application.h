// The application object: its title and the message loop of the program's one thread.
#pragma once

#include <windows.h>

#include <string>

namespace winui {

class Form;

class Application {
  public:
    explicit Application(std::wstring title);
    const std::wstring& title() const { return title_; }
    // Shows `main` and runs the message loop until it is closed; returns the exit code.
    int run(Form& main);

  private:
    std::wstring title_;
};

// Gives a message to the form it belongs to (accelerators, keyboard navigation); true when
// the form used it and it must not be dispatched.
bool translate_message(MSG& message);

// Handles the messages waiting for this thread without blocking (used by tests and modal
// loops that must not stall); returns false once the application was told to end.
bool pump_messages();

} // namespace winui
