// Lists, turns off and turns on KWin's outputs over KDE's output-management protocol, as the display settings
// of Plasma (KScreen) do it: an output turned off is gone for the programs (its wl_output goes), as when a
// projector is unplugged, and comes back when it is turned on again. The virtual outputs of kwin_wayland
// --virtual can be neither added nor removed while it runs, so this is how a test unplugs one there.
// Usage: kwin_outputs list                 one line per output: NAME enabled|disabled WxH+X+Y
//        kwin_outputs disable NAME
//        kwin_outputs enable NAME X Y      on again, with its top-left at X,Y
// Exits 0 once KWin has applied the change, 1 with a message when it refuses or does not answer in 10 s.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <wayland-client.h>

#include "kde-output-device-v2-client-protocol.h"
#include "kde-output-management-v2-client-protocol.h"

// Outputs beyond the sixteenth are not bound: global() passes them over, so list does not show
// them and disable and enable do not find them.
enum { max_outputs = 16 };

// One size an output can show. The proxy is held until finish() destroys it; width and height stay
// 0 until mode_size() has run.
struct mode {
    struct kde_output_device_mode_v2 *proxy;
    int width, height;
};

// One bound device and what its events have reported. current points into the struct's own modes
// array and the listeners hold the entry's address as their data, so an entry must not move or be
// copied elsewhere while the connection is open.
struct output {
    struct kde_output_device_v2 *proxy;
    char name[64];
    int x, y, enabled, transform;
    struct mode *current;
    struct mode modes[32];
    int mode_count;
};

// Zeroed at the start, as statics are: until its events arrive an output has an empty name, no
// current mode and no modes.
static struct output outputs[max_outputs];
static int output_count;
static struct kde_output_management_v2 *management;
// Written by applied() and failed(), which run inside wl_display_dispatch() on the same thread, so
// main() can simply test it between two dispatches.
static int result = -1; // 1 applied, 0 failed, -1 no answer yet

static void mode_size(void *data, struct kde_output_device_mode_v2 *proxy, int32_t width, int32_t height)
{
    (void)proxy;
    struct mode *m = data;
    m->width = width;
    m->height = height;
}
// libwayland aborts when an event arrives whose place in the listener is null, so events without a
// use here still need a handler.
static void mode_refresh(void *data, struct kde_output_device_mode_v2 *proxy, int32_t refresh)
{
    (void)data, (void)proxy, (void)refresh;
}
static void mode_preferred(void *data, struct kde_output_device_mode_v2 *proxy)
{
    (void)data, (void)proxy;
}
static void mode_removed(void *data, struct kde_output_device_mode_v2 *proxy)
{
    (void)data, (void)proxy;
}
static const struct kde_output_device_mode_v2_listener mode_listener = {
    .size = mode_size, .refresh = mode_refresh, .preferred = mode_preferred, .removed = mode_removed};

static void geometry(void *data, struct kde_output_device_v2 *proxy, int32_t x, int32_t y, int32_t physical_width,
                     int32_t physical_height, int32_t subpixel, const char *make, const char *model, int32_t transform)
{
    (void)proxy, (void)physical_width, (void)physical_height, (void)subpixel, (void)make, (void)model;
    struct output *o = data;
    o->x = x;
    o->y = y;
    o->transform = transform;
}
// The event names the mode by its proxy, so new_mode() must have stored that mode before; one that
// is not in the array leaves current as it was.
static void current_mode(void *data, struct kde_output_device_v2 *proxy, struct kde_output_device_mode_v2 *mode)
{
    (void)proxy;
    struct output *o = data;
    for (int i = 0; i < o->mode_count; ++i) {
        if (o->modes[i].proxy == mode) o->current = &o->modes[i];
    }
}
static void new_mode(void *data, struct kde_output_device_v2 *proxy, struct kde_output_device_mode_v2 *mode)
{
    (void)proxy;
    struct output *o = data;
    // With all 32 places used, the proxy of a further mode is destroyed at once, because finish()
    // destroys only the stored ones.
    if (o->mode_count == (int)(sizeof o->modes / sizeof o->modes[0])) {
        kde_output_device_mode_v2_destroy(mode);
        return;
    }
    struct mode *m = &o->modes[o->mode_count++];
    m->proxy = mode;
    // Added inside the handler, before the next event is dispatched, so that the new mode's size
    // event is not missed.
    kde_output_device_mode_v2_add_listener(mode, &mode_listener, m);
}
static void done(void *data, struct kde_output_device_v2 *proxy)
{
    (void)data, (void)proxy;
}
static void scale(void *data, struct kde_output_device_v2 *proxy, wl_fixed_t factor)
{
    (void)data, (void)proxy, (void)factor;
}
static void ignore_string(void *data, struct kde_output_device_v2 *proxy, const char *value)
{
    (void)data, (void)proxy, (void)value;
}
static void ignore_uint(void *data, struct kde_output_device_v2 *proxy, uint32_t value)
{
    (void)data, (void)proxy, (void)value;
}
static void enabled(void *data, struct kde_output_device_v2 *proxy, int32_t on)
{
    (void)proxy;
    ((struct output *)data)->enabled = on;
}
static void name(void *data, struct kde_output_device_v2 *proxy, const char *value)
{
    (void)proxy;
    struct output *o = data;
    // Copied because the string is libwayland's and does not outlive the handler. At most 63 bytes
    // and the terminator fit.
    snprintf(o->name, sizeof o->name, "%s", value);
}
static const struct kde_output_device_v2_listener output_listener = {
    .geometry = geometry, .current_mode = current_mode, .mode = new_mode, .done = done, .scale = scale,
    .edid = ignore_string, .enabled = enabled, .uuid = ignore_string, .serial_number = ignore_string,
    .eisa_id = ignore_string, .capabilities = ignore_uint, .overscan = ignore_uint, .vrr_policy = ignore_uint,
    .rgb_range = ignore_uint, .name = name};

static void global(void *data, struct wl_registry *registry, uint32_t id, const char *interface, uint32_t version)
{
    (void)data;
    if (strcmp(interface, kde_output_device_v2_interface.name) == 0 && output_count < max_outputs) {
        struct output *o = &outputs[output_count++];
        // Version 2 brings the name event.
        o->proxy = wl_registry_bind(registry, id, &kde_output_device_v2_interface, version < 2 ? version : 2);
        // The entry itself is the listener's data, which is how the handlers above know whose
        // state to fill in.
        kde_output_device_v2_add_listener(o->proxy, &output_listener, o);
    } else if (strcmp(interface, kde_output_management_v2_interface.name) == 0 && !management) {
        // One manager is enough: a second global of this interface is passed over, so finish() has
        // a single proxy to destroy.
        management = wl_registry_bind(registry, id, &kde_output_management_v2_interface, 1);
    }
}
// A global that goes away keeps its entry, so outputs and the target chosen in main() stay valid
// until finish().
static void global_remove(void *data, struct wl_registry *registry, uint32_t id)
{
    (void)data, (void)registry, (void)id;
}
static const struct wl_registry_listener registry_listener = {.global = global, .global_remove = global_remove};

static void applied(void *data, struct kde_output_configuration_v2 *proxy)
{
    (void)data, (void)proxy;
    result = 1;
}
static void failed(void *data, struct kde_output_configuration_v2 *proxy)
{
    (void)data, (void)proxy;
    result = 0;
}
static const struct kde_output_configuration_v2_listener configuration_listener = {.applied = applied, .failed = failed};

// The signal can interrupt a library call halfway, so only write() and _exit() are used, which are
// async-signal-safe; fprintf() or exit() could deadlock or meet half-changed state.
static void timed_out(int sig)
{
    (void)sig;
    static const char message[] = "kwin_outputs: KWin did not answer within 10 s\n";
    if (write(STDERR_FILENO, message, sizeof message - 1) < 0) {
        // Exiting anyway.
    }
    _exit(1);
}

// Everything let go, so that a build with AddressSanitizer finds no leak.
static int finish(struct wl_display *display, struct wl_registry *registry, int status)
{
    // The proxies go before the connection, since destroying them needs the display that
    // wl_display_disconnect() frees. Unused places hold no proxy, hence the loops up to the
    // counts.
    for (int i = 0; i < output_count; ++i) {
        for (int m = 0; m < outputs[i].mode_count; ++m) kde_output_device_mode_v2_destroy(outputs[i].modes[m].proxy);
        kde_output_device_v2_destroy(outputs[i].proxy);
    }
    if (management) kde_output_management_v2_destroy(management);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return status;
}

// Returns 2, so that a wrong command line can be told from the 1 of a change that failed.
static int usage(const char *self)
{
    fprintf(stderr, "usage: %s list | disable NAME | enable NAME X Y\n", self);
    return 2;
}

int main(int argc, char **argv)
{
    if (argc < 2) return usage(argv[0]);
    const char *command = argv[1];
    // The argument count must match exactly: "disable" without a name or "enable NAME 1920" ends
    // in usage(), so argv[2] to argv[4] exist wherever they are read below.
    int list = strcmp(command, "list") == 0 && argc == 2;
    int disable = strcmp(command, "disable") == 0 && argc == 3;
    int enable = strcmp(command, "enable") == 0 && argc == 5;
    if (!list && !disable && !enable) return usage(argv[0]);
    signal(SIGALRM, timed_out);
    // Set once before connecting and not renewed, so the connection, the roundtrips and the wait
    // for the answer share the 10 seconds.
    alarm(10);

    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "kwin_outputs: cannot connect to the Wayland compositor\n");
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    // The listener has to be in place before the first roundtrip. global() binds the outputs
    // during that roundtrip, so their own events can come only in a later one, and a single
    // roundtrip would leave the names empty.
    wl_registry_add_listener(registry, &registry_listener, NULL);
    // The globals, then the outputs' and modes' first events.
    if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0) {
        fprintf(stderr, "kwin_outputs: the compositor closed the connection\n");
        return 1;
    }
    if (list) {
        for (int i = 0; i < output_count; ++i) {
            struct output *o = &outputs[i];
            // An output without a known current mode is listed as 0x0. The size is the mode's own,
            // with neither scale nor rotation applied: 3840x2160 at scale 2 is still printed as
            // 3840x2160.
            int w = o->current ? o->current->width : 0, h = o->current ? o->current->height : 0;
            printf("%s %s %dx%d+%d+%d\n", o->name, o->enabled ? "enabled" : "disabled", w, h, o->x, o->y);
        }
        return finish(display, registry, 0);
    }
    if (!management) {
        fprintf(stderr, "kwin_outputs: the compositor does not offer kde_output_management_v2\n");
        return finish(display, registry, 1);
    }
    // Disabled outputs are searched as well, which is how enable finds its target. If two names
    // are equal, the later one is taken.
    struct output *target = NULL;
    for (int i = 0; i < output_count; ++i) {
        if (strcmp(outputs[i].name, argv[2]) == 0) target = &outputs[i];
    }
    if (!target) {
        fprintf(stderr, "kwin_outputs: no output named %s; there are:", argv[2]);
        for (int i = 0; i < output_count; ++i) fprintf(stderr, " %s", outputs[i].name);
        fprintf(stderr, "\n");
        return finish(display, registry, 1);
    }
    // The configuration collects the requests and apply submits them together, so the output is
    // not turned on at one place and moved afterwards.
    struct kde_output_configuration_v2 *configuration = kde_output_management_v2_create_configuration(management);
    kde_output_configuration_v2_add_listener(configuration, &configuration_listener, NULL);
    // enable is 1 for the enable command and 0 for disable, so the same request serves both.
    kde_output_configuration_v2_enable(configuration, target->proxy, enable);
    if (enable) kde_output_configuration_v2_position(configuration, target->proxy, atoi(argv[3]), atoi(argv[4]));
    kde_output_configuration_v2_apply(configuration);
    // One dispatch may deliver only other events, so the loop goes on until applied() or failed()
    // has set result.
    while (result < 0) {
        if (wl_display_dispatch(display) < 0) {
            fprintf(stderr, "kwin_outputs: the compositor closed the connection\n");
            return 1;
        }
    }
    kde_output_configuration_v2_destroy(configuration);
    if (!result) {
        fprintf(stderr, "kwin_outputs: KWin refused to %s %s\n", command, argv[2]);
        return finish(display, registry, 1);
    }
    // Waits until the compositor has handled the requests sent so far. The outputs' handlers may
    // run once more here, so this has to come before finish(); its outcome does not matter, as the
    // change is already applied.
    wl_display_roundtrip(display);
    return finish(display, registry, 0);
}
