// Sends key presses to the X server for the editor page benchmark, one process for the whole run: reads a key
// name (an X keysym name such as "a") per line from standard input, presses and releases that key in the focused
// window, waits until the server has taken both, and answers with the wall-clock time of that moment in
// milliseconds. Timing from here leaves out starting a process per key.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>

namespace {

double wall_clock_ms() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

} // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::cerr << "key_sender: no X display\n";
        return 1;
    }
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        std::cerr << "key_sender: the X server has no XTEST extension\n";
        return 1;
    }
    std::string name;
    while (std::getline(std::cin, name)) {
        KeyCode code = XKeysymToKeycode(display, XStringToKeysym(name.c_str()));
        if (code == 0) {
            std::cout << "error unknown key " << name << std::endl;
            continue;
        }
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XSync(display, False);
        std::printf("%.3f\n", wall_clock_ms());
        std::fflush(stdout);
    }
    XCloseDisplay(display);
    return 0;
}
