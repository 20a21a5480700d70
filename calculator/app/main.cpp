// Ratewise: the bitrate calculator's window program.
#include "application.h"
#include "main_window.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    winui::Application application(ratewise::kProgramTitle);
    ratewise::MainWindow window(application);
    return application.run(window);
}
