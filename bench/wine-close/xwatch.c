// Watches one X window and prints, with the wall clock time (Unix seconds), when it is unmapped and when
// it is destroyed: the moments a person sees the window go. Events, not polling, so the times are as
// exact as the X server's order of events allows.
//
// Usage: xwatch WINDOW [delete]
// Prints "ready" once it listens; with "delete" it then asks the window to close as a window manager's
// close button does (a WM_DELETE_WINDOW client message) and prints "request TIME". It ends when the
// window is destroyed, or after 60 s.

#include <X11/Xlib.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static void mark(const char* what)
{
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    printf("%s %lld.%09ld\n", what, (long long)t.tv_sec, t.tv_nsec);
    fflush(stdout);
}

static int destroyed = 0;

// A window that is gone before we listen is reported as such rather than as an X error.
static int onError(Display* display, XErrorEvent* error)
{
    (void)display;
    if (error->error_code == BadWindow)
        destroyed = 1;
    return 0;
}

int main(int argc, char* argv[])
{
    if (argc < 2) {
        fprintf(stderr, "usage: xwatch WINDOW [delete]\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "xwatch: no display\n");
        return 2;
    }
    Window window = strtoul(argv[1], NULL, 0);
    XSetErrorHandler(onError);
    XSelectInput(display, window, StructureNotifyMask);
    XSync(display, False);
    if (destroyed) {
        fprintf(stderr, "xwatch: no window %s\n", argv[1]);
        return 1;
    }
    mark("ready");
    if (argc > 2 && strcmp(argv[2], "delete") == 0) {
        XEvent request = {0};
        request.xclient.type = ClientMessage;
        request.xclient.window = window;
        request.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        request.xclient.format = 32;
        request.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
        request.xclient.data.l[1] = CurrentTime;
        mark("request");
        XSendEvent(display, window, False, NoEventMask, &request);
        XFlush(display);
    }
    alarm(60);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == UnmapNotify && event.xunmap.window == window)
            mark("unmapped");
        else if (event.type == DestroyNotify && event.xdestroywindow.window == window) {
            mark("destroyed");
            return 0;
        }
    }
}
