#include "session.h"

#include "layout.h"
#include "operations.h"

#include <algorithm>

namespace tapsola {

namespace {

std::array<Moment, 3> timerIntervals()
{
    std::array<Moment, 3> intervals{};
    for (Control t : {Control::Tmr1, Control::Tmr2, Control::Tmr3}) {
        const auto k = static_cast<std::size_t>(static_cast<int>(t) - static_cast<int>(Control::Tmr1));
        intervals[k] = std::chrono::milliseconds(layout::controlDesign({t}).intervalMs);
    }
    return intervals;
}

// With nothing moving, the session still wakes this often, so that the ticks it then catches up on at a
// click stay a fraction of a frame's work.
constexpr Moment idleWakeup = std::chrono::seconds(1);

} // namespace

Session::Session(std::unique_ptr<Clock> clock) : clock_(std::move(clock)), scheduler_(timerIntervals())
{
    clock_->setWakeHandler([this] { wake(); });
}

Session::~Session()
{
    clock_->wakeAt(std::nullopt, false);
    clock_->setWakeHandler(nullptr);
}

Session::Subscription Session::subscribe(View& view)
{
    views_.push_back(&view);
    return {*this, view};
}

Session::Subscription& Session::Subscription::operator=(Subscription&& other) noexcept
{
    if (this != &other) {
        reset();
        session_ = std::exchange(other.session_, nullptr);
        view_ = std::exchange(other.view_, nullptr);
    }
    return *this;
}

void Session::Subscription::reset()
{
    if (session_ == nullptr)
        return;
    std::erase(session_->views_, view_);
    session_ = nullptr;
    view_ = nullptr;
}

void Session::load()
{
    if (loaded_)
        return;
    loaded_ = true;
    onFrmtapsolaLoad(model_);
    handOver({Operation::Kind::Load});
    showBatch();
    // The timers run from the moment the event loop starts.
    clock_->whenRunning([this] { start(); });
}

void Session::close()
{
    closed_ = true;
    clock_->wakeAt(std::nullopt, false);
}

const WindowModel& Session::model()
{
    // Reading the model is no change to it: the typed text is the model's already, only not yet copied.
    syncTypedText();
    return model_;
}

void Session::syncTypedText()
{
    if (!typedPending_)
        return;
    typedPending_ = false;
    if (readTyped_)
        model_.controls.setTypedText(readTyped_());
}

Moment Session::frameInterval() const { return frame_ ? frame_() : refreshPeriod(0); }

std::optional<Moment> Session::nextWakeup() const
{
    if (closed_ || !started_)
        return std::nullopt;
    return scheduler_.nextWakeup(now(), frameInterval(), idleWakeup);
}

void Session::start()
{
    if (started_ || closed_)
        return;
    started_ = true;
    scheduler_.start(model_, now());
    armWakeup();
}

void Session::wake()
{
    catchUp(now());
    showBatch();
    armWakeup();
}

void Session::catchUp(Moment moment)
{
    if (closed_)
        return;
    syncTypedText();
    start();
    scheduler_.catchUp(model_, moment, [this](Control t, Moment) { handOver({Operation::Kind::Tick, {t}}); });
}

void Session::click(ControlRef r)
{
    if (closed_)
        return;
    // The ticks that fell due before the click come first, as they would from perfect timers.
    const Moment moment = now();
    catchUp(moment);
    if (acceptsClick(model_, r)) {
        tapsola::click(model_, r);
        handOver({Operation::Kind::Click, r});
        scheduler_.follow(model_, moment);
    }
    showBatch();
    armWakeup();
}

void Session::undo()
{
    if (closed_)
        return;
    const Moment moment = now();
    catchUp(moment);
    if (canUndo(model_)) {
        const Control undone = model_.undoable->undoes;
        undoLast(model_);
        handOver({Operation::Kind::Undo, {undone}});
        scheduler_.follow(model_, moment);
    }
    showBatch();
    armWakeup();
}

void Session::handOver(const Operation& op)
{
    // Most ticks of an evening (Tmr1's) change nothing: nothing to hand over. The tick that opens the name
    // box is handed over whatever it changed, so that it is told.
    if (op.kind == Operation::Kind::Tick && !op.isTick(Control::Tmr3) && !model_.controls.anyRecorded())
        return;
    const Changes changes(model_.controls);
    for (View* view : views_)
        view->mirror(model_, changes, op);
    model_.controls.clearChanges();
}

void Session::showBatch()
{
    for (View* view : views_)
        view->showBatch();
}

void Session::armWakeup()
{
    const std::optional<Moment> next = nextWakeup();
    // Frames and the name box are seen; the idle wakeup may be late or early by a little.
    const bool seen = scheduler_.running(Control::Tmr2) || scheduler_.running(Control::Tmr3);
    clock_->wakeAt(next, seen);
}

} // namespace tapsola
