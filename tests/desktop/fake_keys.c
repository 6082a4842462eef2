// Presses and releases keys on KWin's Wayland seat as a keyboard would, through KWin's fake-input protocol
// (org_kde_kwin_fake_input, as KDE Connect uses it): the keys go to the window that KWin gives the keyboard,
// and KWin's own shortcuts see them first. KWin offers the protocol only to programs whose desktop file
// names it in X-KDE-Wayland-Interfaces, or to every program when started with
// KWIN_WAYLAND_NO_PERMISSION_CHECKS=1, as kwin_session.sh starts it.
// Usage: fake_keys CODE:STATE...   CODE an evdev key code (linux/input-event-codes.h), STATE 1 press, 0
// release; sent in order, each after KWin has handled the one before (a round trip). Exits 0 once KWin has
// handled all of them, 1 with a message otherwise; gives up after 10 s.
//        fake_keys --hold CODE   presses the key and keeps it pressed: writes the line "held" to stdout
// (then closed) once KWin has handled the press, releases it on TERM, INT or HUP and exits 0 once KWin has
// handled the release. KWin 6 lets go of every key a fake-input device holds when the device goes, and
// ignores a release from another device, so a key held across several runs of this program needs one that
// stays; 10 s at most for the press and for the release, however long the key is held.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include "fake-input-client-protocol.h"

static struct org_kde_kwin_fake_input *fake_input;
static uint32_t fake_input_version;

static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && !fake_input) {
        // keyboard_key is from version 4 on.
        fake_input_version = version < 4 ? version : 4;
        fake_input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, fake_input_version);
    }
}

static void global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {.global = global, .global_remove = global_remove};

static void timed_out(int sig)
{
    (void)sig;
    static const char message[] = "fake_keys: KWin did not answer within 10 s\n";
    if (write(STDERR_FILENO, message, sizeof message - 1) < 0) {
        // Nothing more to do: exiting anyway.
    }
    _exit(1);
}

// Sends one key event and waits until KWin has handled it; 0 when it has.
static int send_key(struct wl_display *display, unsigned code, unsigned state, const char *what)
{
    org_kde_kwin_fake_input_keyboard_key(fake_input, code, state);
    if (wl_display_roundtrip(display) < 0) {
        fprintf(stderr, "fake_keys: the compositor closed the connection at %s\n", what);
        return 1;
    }
    return 0;
}

// After the press of --hold: waits for one of the signals in STOP, reading what KWin sends meanwhile (a
// client that reads nothing would have its socket fill up); 0 once a signal came.
static int hold_until_signal(struct wl_display *display, const sigset_t *stop)
{
    int signals = signalfd(-1, stop, SFD_CLOEXEC);
    if (signals < 0) {
        fprintf(stderr, "fake_keys: signalfd: %s\n", strerror(errno));
        return 1;
    }
    int status = 1;
    for (;;) {
        if (wl_display_dispatch_pending(display) < 0 || wl_display_flush(display) < 0) {
            fprintf(stderr, "fake_keys: the compositor closed the connection while the key was held\n");
            break;
        }
        struct pollfd fds[2] = {{.fd = wl_display_get_fd(display), .events = POLLIN},
                                {.fd = signals, .events = POLLIN}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            fprintf(stderr, "fake_keys: poll: %s\n", strerror(errno));
            break;
        }
        if (fds[1].revents & POLLIN) {
            status = 0;
            break;
        }
        if (fds[0].revents & (POLLERR | POLLHUP) || (fds[0].revents & POLLIN && wl_display_dispatch(display) < 0)) {
            fprintf(stderr, "fake_keys: the compositor closed the connection while the key was held\n");
            break;
        }
    }
    close(signals);
    return status;
}

int main(int argc, char **argv)
{
    int hold = argc == 3 && strcmp(argv[1], "--hold") == 0;
    if (argc < 2 || (strcmp(argv[1], "--hold") == 0 && !hold)) {
        fprintf(stderr, "usage: %s CODE:STATE...  (evdev key code, 1 press, 0 release)\n"
                        "       %s --hold CODE\n", argv[0], argv[0]);
        return 2;
    }
    // Checked before connecting, so that a typo sends nothing at all.
    unsigned codes[argc], states[argc];
    for (int i = 1 + hold; i < argc; ++i) {
        char *end;
        errno = 0;
        unsigned long code = strtoul(argv[i], &end, 10);
        int bad_state = hold ? *end != '\0' : *end != ':' || (end[1] != '0' && end[1] != '1') || end[2];
        if (errno || end == argv[i] || code == 0 || code > 767 || bad_state) {
            fprintf(stderr, hold ? "fake_keys: not a key CODE: %s\n" : "fake_keys: not CODE:STATE (STATE 0 or 1): %s\n",
                    argv[i]);
            return 2;
        }
        codes[i] = (unsigned)code;
        states[i] = hold ? 1 : (unsigned)(end[1] - '0');
    }
    // Blocked from the start, so that a stop that comes while the key is being pressed still releases it.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGHUP);
    if (hold) sigprocmask(SIG_BLOCK, &stop, NULL);
    signal(SIGALRM, timed_out);
    alarm(10);

    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "fake_keys: cannot connect to the Wayland compositor (WAYLAND_DISPLAY=%s)\n",
                getenv("WAYLAND_DISPLAY") ? getenv("WAYLAND_DISPLAY") : "");
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    int status = 1;
    if (wl_display_roundtrip(display) < 0) {
        fprintf(stderr, "fake_keys: the compositor closed the connection\n");
    } else if (!fake_input) {
        fprintf(stderr, "fake_keys: the compositor does not offer org_kde_kwin_fake_input to this program (KWin offers "
                        "it to trusted programs, or to any when it runs with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1)\n");
    } else if (fake_input_version < 4) {
        fprintf(stderr, "fake_keys: the compositor's org_kde_kwin_fake_input is version %u; keys need version 4\n",
                fake_input_version);
    } else {
        // KWin grants every device that asks (there is no one to ask on a test desktop).
        org_kde_kwin_fake_input_authenticate(fake_input, "Tapsola tests", "Typing keys in the program under test");
        status = 0;
        for (int i = 1 + hold; i < argc && status == 0; ++i) status = send_key(display, codes[i], states[i], argv[i]);
        if (hold && status == 0) {
            alarm(0);
            printf("held\n");
            fflush(stdout);
            fclose(stdout);
            status = hold_until_signal(display, &stop);
            alarm(10);
            if (status == 0) status = send_key(display, codes[2], 0, "the release");
        }
    }
    // Everything let go, so that a build with AddressSanitizer finds no leak.
    if (fake_input) org_kde_kwin_fake_input_destroy(fake_input);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return status;
}
