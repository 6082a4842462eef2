// Prints the X server's own screen saver as its extension reports it: "on", "off" or "disabled", then the
// milliseconds since the last input and the time left until the saver starts (negative once on). Exits 1
// when the display cannot be opened or has no screen saver extension.
// Usage: screen_saver_state

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <cstdio>

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "screen_saver_state: cannot open the display\n");
        return 1;
    }
    int event = 0, error = 0;
    if (XScreenSaverQueryExtension(display, &event, &error) == 0) {
        std::fprintf(stderr, "screen_saver_state: the server has no MIT-SCREEN-SAVER extension\n");
        return 1;
    }
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    XScreenSaverQueryInfo(display, DefaultRootWindow(display), info);
    const char* state = info->state == ScreenSaverOn ? "on" : info->state == ScreenSaverOff ? "off" : "disabled";
    const long until = info->state == ScreenSaverOn ? -long(info->til_or_since) : long(info->til_or_since);
    std::printf("%s %lu %ld\n", state, info->idle, until);
    XFree(info);
    XCloseDisplay(display);
    return 0;
}
