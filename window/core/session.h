#pragma once

#include "clock.h"
#include "tick_scheduler.h"
#include "window_model.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tapsola {

// What an operation ran for: the load, a click on a control, a tick of a timer ({Tmr1}, {Tmr2}, {Tmr3}), or
// an undo, with the click that it took back ({Lblalusta} or {Cmdyes2}).
struct Operation {
    enum class Kind { Load, Click, Tick, Undo };
    Kind kind;
    ControlRef source{Control::Tmr1};

    bool isTick(Control timer) const { return kind == Kind::Tick && source.control == timer; }
};

// The properties that one operation changed, each (control, property) once, in order of first change. Valid
// only during the call that hands it over: the session clears the model's list when every view has read it.
class Changes {
public:
    explicit Changes(const Controls& controls) : controls_(controls) {}

    // f(const Change&) for each, without building a list: a spin's ticks run 500 times a second.
    template <typename F>
    void forEach(F&& f) const
    {
        controls_.forEachChange(std::forward<F>(f));
    }

private:
    const Controls& controls_;
};

// A view of the model: the operator's window, what a screen reader hears, the room's board.
class View {
public:
    virtual ~View() = default;

    // After every operation, before the next: what it changed, in a model that already holds it. Not called
    // for a tick of Tmr1 or Tmr2 that changed nothing.
    virtual void mirror(const WindowModel& m, const Changes& changes, const Operation& op) = 0;
    // Once per batch of operations (a wakeup, a click): what was mirrored may now be shown.
    virtual void showBatch() {}
};

// The one owner of the window model and of its time: delivers each click and tick to its one operation,
// under the rules of delivery, hands the changes of each operation to every registered view, and wakes
// only for what a person can see. Holds no widget; a view that takes clicks calls click().
class Session {
public:
    explicit Session(std::unique_ptr<Clock> clock);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // A view's registration: while it lives, its view is handed every operation's changes. Ends when it
    // goes or is reset; the session must outlive it.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept { *this = std::move(other); }
        Subscription& operator=(Subscription&& other) noexcept;
        ~Subscription() { reset(); }

        void reset();
        explicit operator bool() const { return session_ != nullptr; }

    private:
        friend class Session;
        Subscription(Session& session, View& view) : session_(&session), view_(&view) {}

        Session* session_ = nullptr;
        View* view_ = nullptr;
    };

    // Views are handed every operation's changes in the order they subscribed. A view that subscribes after
    // the load shows the model as it stands by itself.
    [[nodiscard]] Subscription subscribe(View& view);

    // Once, with the first views in place: runs the load operation and hands it over. The timers start when
    // the event loop does.
    void load();
    // The window has closed: nothing more is delivered, and nothing wakes.
    void close();

    // The model, with the text typed into the name box so far.
    const WindowModel& model();

    // The name box's text lives in its widget until an operation or a reader needs it: textEdited() says it
    // changed, and `read` gives it when needed, so that a key in a long name costs no more than the widget's
    // own edit.
    void setTypedTextSource(std::function<std::string()> read) { readTyped_ = std::move(read); }
    void textEdited() { typedPending_ = true; }

    // A click, from the mouse, a key or an assistive technology: the ticks that fell due before it come
    // first, then its operation if the model accepts it.
    void click(ControlRef r);

    // Ctrl+Z: the ticks that fell due before it come first, then one step of undo if there is one to take;
    // otherwise nothing is handed over.
    void undo();

    // The display frame that spins are drawn at: one refresh period of the operator's screen. 60 Hz until
    // a view says otherwise.
    void setFrameSource(std::function<Moment()> frame) { frame_ = std::move(frame); }

private:
    Moment frameInterval() const;
    Moment now() const { return clock_->now(); }
    // When the session wakes next by itself; empty before the event loop runs, when nothing is due, and
    // once closed.
    std::optional<Moment> nextWakeup() const;
    void syncTypedText();
    void start();
    void wake();
    // Delivers every tick due by `moment`, each handed over in turn.
    void catchUp(Moment moment);
    void handOver(const Operation& op);
    void showBatch();
    void armWakeup();

    std::unique_ptr<Clock> clock_;
    WindowModel model_;
    TickScheduler scheduler_;
    std::vector<View*> views_;
    std::function<std::string()> readTyped_;
    std::function<Moment()> frame_;
    bool typedPending_ = false;
    bool loaded_ = false;
    bool started_ = false;
    bool closed_ = false;
};

} // namespace tapsola
