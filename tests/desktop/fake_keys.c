// Presses and releases keys on KWin's Wayland seat as a keyboard would, through KWin's fake-input protocol
// (org_kde_kwin_fake_input, as KDE Connect uses it): the keys go to the window that KWin gives the keyboard,
// and KWin's own shortcuts see them first. KWin offers the protocol only to programs whose desktop file
// names it in X-KDE-Wayland-Interfaces; kwin_session.sh writes one for its copy of this program.
// Usage: fake_keys CODE:STATE...   CODE an evdev key code (linux/input-event-codes.h), STATE 1 press, 0
// release; sent in order, each after KWin has handled the one before (a round trip). Exits 0 once KWin has
// handled all of them, 1 with a message otherwise; gives up after 10 s.
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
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

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s CODE:STATE...  (evdev key code, 1 press, 0 release)\n", argv[0]);
        return 2;
    }
    // Checked before connecting, so that a typo sends nothing at all.
    unsigned codes[argc], states[argc];
    for (int i = 1; i < argc; ++i) {
        char *end;
        errno = 0;
        unsigned long code = strtoul(argv[i], &end, 10);
        if (errno || end == argv[i] || *end != ':' || code == 0 || code > 767 || (end[1] != '0' && end[1] != '1') || end[2]) {
            fprintf(stderr, "fake_keys: not CODE:STATE (STATE 0 or 1): %s\n", argv[i]);
            return 2;
        }
        codes[i] = (unsigned)code;
        states[i] = (unsigned)(end[1] - '0');
    }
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
        for (int i = 1; i < argc && status == 0; ++i) {
            org_kde_kwin_fake_input_keyboard_key(fake_input, codes[i], states[i]);
            if (wl_display_roundtrip(display) < 0) {
                fprintf(stderr, "fake_keys: the compositor closed the connection at %s\n", argv[i]);
                status = 1;
            }
        }
    }
    // Everything let go, so that a build with AddressSanitizer finds no leak.
    if (fake_input) org_kde_kwin_fake_input_destroy(fake_input);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return status;
}
