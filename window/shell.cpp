#include "shell.h"

#include "application.h"
#include "drawn_order.h"
#include "last_frame.h"
#include "operations.h"
#include "shown_text.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShortcutEvent>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

namespace tapsola {

namespace {

using layout::ControlDesign;
using layout::ControlKind;
using layout::Twips;

// 15 twips to a device-independent pixel at the design size; Qt scales those to the screen.
constexpr double twipsPerPixel = 15.0;

QString qtText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QColor systemColour(layout::ColourRole role)
{
    const QPalette palette = QApplication::palette();
    switch (role) {
    case layout::ColourRole::ButtonFace: return palette.color(QPalette::Active, QPalette::Button);
    case layout::ColourRole::ButtonText: return palette.color(QPalette::Active, QPalette::ButtonText);
    case layout::ColourRole::WindowBackground: return palette.color(QPalette::Active, QPalette::Base);
    case layout::ColourRole::WindowText: return palette.color(QPalette::Active, QPalette::Text);
    case layout::ColourRole::Rgb: break;
    }
    return {};
}

QColor colour(const layout::DesignColour& c)
{
    if (c.role == layout::ColourRole::Rgb)
        return {c.red, c.green, c.blue};
    return systemColour(c.role);
}

constexpr std::array allGroups = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};

// Every colour group: a colour set for the active group alone falls back to the style's colour when the
// label is disabled or the window inactive.
QPalette labelPalette(QColor back, QColor text)
{
    QPalette palette = QApplication::palette();
    const QColor greyed = palette.color(QPalette::Disabled, QPalette::WindowText);
    for (QPalette::ColorGroup g : allGroups) {
        palette.setColor(g, QPalette::Window, back);
        palette.setColor(g, QPalette::WindowText, g == QPalette::Disabled ? greyed : text);
    }
    return palette;
}

Qt::Alignment alignment(layout::Alignment a)
{
    switch (a) {
    case layout::Alignment::Left: return Qt::AlignLeft | Qt::AlignTop;
    case layout::Alignment::Right: return Qt::AlignRight | Qt::AlignTop;
    case layout::Alignment::Centre: return Qt::AlignHCenter | Qt::AlignTop;
    }
    return Qt::AlignLeft | Qt::AlignTop;
}

// A label that reports a click: left button pressed and released over it. The second press of a double
// click is no click.
class ClickableLabel : public QLabel {
public:
    ClickableLabel(QWidget* parent, std::function<void()> onClick) : QLabel(parent), onClick_(std::move(onClick)) {}

protected:
    void mousePressEvent(QMouseEvent* e) override { pressed_ = e->button() == Qt::LeftButton; }
    void mouseDoubleClickEvent(QMouseEvent*) override { pressed_ = false; }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
        pressed_ = false;
        if (click)
            onClick_();
    }

private:
    std::function<void()> onClick_;
    bool pressed_ = false;
};

// A slot label, whose back colour is one role of its palette. Mirroring sets the colour after every
// operation, but the label shows it (and so asks for a repaint) only when told, once per batch of
// operations: a slot lit and put out again between two frames is then not painted at all.
class SlotLabel : public ClickableLabel {
public:
    using ClickableLabel::ClickableLabel;

    // True when the colour now differs from the one shown and the label was not yet waiting to show one.
    bool setBack(QPalette::ColorRole role)
    {
        back_ = role;
        const bool newlyWaiting = !waiting_ && role != backgroundRole();
        waiting_ = waiting_ || newlyWaiting;
        return newlyWaiting;
    }
    void showBack()
    {
        waiting_ = false;
        if (back_ != backgroundRole())
            setBackgroundRole(back_);
    }

private:
    QPalette::ColorRole back_ = QPalette::Window;
    bool waiting_ = false;
};

// A slot label holds all three of its colours, each in its own palette role, and shows one by its
// background role. Switching the role costs a fraction of setting a palette, which Qt resolves against
// the window's and propagates; during a spin each tick switches up to four. Nothing else in a plain
// label paints with these roles.
QPalette::ColorRole slotRole(Colour c)
{
    switch (c) {
    case Colour::ButtonFace: return QPalette::Window;
    case Colour::Yellow: return QPalette::AlternateBase;
    case Colour::Red: return QPalette::ToolTipBase;
    }
    return QPalette::Window;
}

std::array<Moment, 3> timerIntervals()
{
    std::array<Moment, 3> intervals{};
    for (Control t : {Control::Tmr1, Control::Tmr2, Control::Tmr3}) {
        const auto k = static_cast<std::size_t>(static_cast<int>(t) - static_cast<int>(Control::Tmr1));
        intervals[k] = std::chrono::milliseconds(layout::controlDesign({t}).intervalMs);
    }
    return intervals;
}

// With nothing moving, the shell still wakes this often, so that the ticks it then catches up on at a
// click stay a fraction of a frame's work.
constexpr Moment idleWakeup = std::chrono::seconds(1);

// An access key clicks its button at the key press. Qt's own handling shows the button pressed for
// 100 ms and clicks after that, which loses a second key pressed within that time.
class AccessKeyButton : public QPushButton {
public:
    using QPushButton::QPushButton;

    // What Qt does for an access key, with the click at once.
    void clickByKey()
    {
        setFocus(Qt::ShortcutFocusReason);
        window()->setAttribute(Qt::WA_KeyboardFocusChange);
        click();
    }

protected:
    bool event(QEvent* e) override
    {
        // A button receives shortcut events only for its own access key. An ambiguous one only moves the
        // focus, which Qt does.
        if (e->type() == QEvent::Shortcut && !static_cast<QShortcutEvent*>(e)->isAmbiguous()) {
            clickByKey();
            return true;
        }
        return QPushButton::event(e);
    }
};

} // namespace

WindowShell::WindowShell(TickSource ticks)
    : ticks_(ticks), scheduler_(timerIntervals()), clockOrigin_(std::chrono::steady_clock::now())
{
    // Before the first change of the window, which Qt may already describe to assistive technology.
    installAccessibleFactory();
    const layout::WindowDesign& w = layout::windowDesign();
    setObjectName(qtText(w.name));
    setWindowTitle(qtText(w.caption));
    setFont(designFont(w.font));
    QPalette palette = this->palette();
    for (QPalette::ColorGroup g : allGroups)
        palette.setColor(g, QPalette::Window, colour(w.backColour));
    setPalette(palette);
    setAutoFillBackground(true);
    resize(pixels(w.clientWidth), pixels(w.clientHeight));

    slotPalette_ = slotPalette();
    accessible_ = std::make_unique<AccessibleView>(*this);

    buildWidgets();
    placeWidgets();
    setTabOrder();
    addViewKeys();

    onFrmtapsolaLoad(model_);
    mirror();
    showColours();

    wakeTimer_ = new QTimer(this);
    wakeTimer_->setSingleShot(true);
    connect(wakeTimer_, &QTimer::timeout, this, &WindowShell::wake);
    // The timers run from the moment the event loop starts; a test's clock starts with the window.
    if (ticks_ == TickSource::Manual)
        startTimers();
    else
        QTimer::singleShot(0, this, &WindowShell::startTimers);
}

WindowShell::~WindowShell() = default;

namespace {

// The slot labels and the grid lines: the board, which most operations change as a whole.
bool onBoard(ControlRef r)
{
    return r.control == Control::Lblnro || r.control == Control::Lblnimi || r.control == Control::Line1;
}

// The size of the design's client area in device-independent pixels at the design size.
zoom::Size designSize()
{
    const layout::WindowDesign& w = layout::windowDesign();
    return {w.clientWidth / twipsPerPixel, w.clientHeight / twipsPerPixel};
}

} // namespace

void WindowShell::buildWidgets()
{
    for (const ControlDesign& d : layout::controlDesigns()) {
        // The board's controls live in one transparent widget, so that many of them can be shown at once.
        if (onBoard(d.ref) && board_ == nullptr) {
            board_ = new QWidget(this);
            board_->setObjectName(QStringLiteral("board"));
        }
        auto& members = widgets_[static_cast<int>(d.ref.control)];
        members.resize(static_cast<std::size_t>(arraySize(d.ref.control)), nullptr);
        switch (d.kind) {
        case ControlKind::Label: buildLabel(d); break;
        case ControlKind::PushButton: buildPushButton(d); break;
        case ControlKind::TextBox: buildTextBox(d); break;
        case ControlKind::Timer: break; // the scheduler keeps their due times
        case ControlKind::Line: buildLine(d); break;
        }
    }
}

void WindowShell::buildLabel(const ControlDesign& d)
{
    const ControlRef ref = d.ref;
    const bool clickable =
        ref.control == Control::Lblalusta || ref.control == Control::Lblnro || ref.control == Control::Lblnimi;
    const bool slot = ref.control == Control::Lblnro || ref.control == Control::Lblnimi;
    auto onClick = [this, ref] { deliverClick(ref); };
    QWidget* parent = slot ? board_ : this;
    QLabel* label = slot        ? new SlotLabel(parent, onClick)
                    : clickable ? new ClickableLabel(parent, onClick)
                                : new QLabel(parent);
    label->setObjectName(QString::fromStdString(layout::objectName(ref)));
    // Known before its first change, when Qt may already ask for its accessible interface.
    widgets_[static_cast<int>(ref.control)][static_cast<std::size_t>(ref.index)] = label;
    // Names are shown exactly as typed: no markup, no links, no images, and "&" is just a character.
    label->setTextFormat(Qt::PlainText);
    label->setText(qtText(d.caption));
    label->setAlignment(alignment(d.alignment));
    label->setAutoFillBackground(true);
    if (slot) {
        label->setPalette(slotPalette_);
        // Fixed, since Qt otherwise derives the text's role from the background role.
        label->setForegroundRole(QPalette::WindowText);
        label->setBackgroundRole(slotRole(Colour::ButtonFace));
    } else {
        label->setPalette(labelPalette(colour(d.backColour), colour(d.textColour)));
    }
    if (d.border == layout::Border::Single)
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setEnabled(d.enabled);
    label->setVisible(d.visible);
}

// A line is a widget one line width wide filled with its colour, not a painter over the whole board: a
// label repainted under it then repaints only the few lines that cross the label.
void WindowShell::buildLine(const ControlDesign& d)
{
    auto* line = new QWidget(board_);
    line->setObjectName(QString::fromStdString(layout::objectName(d.ref)));
    // Deaf to the mouse, so that clicks on a line reach the slot label beneath.
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->setFocusPolicy(Qt::NoFocus);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    for (QPalette::ColorGroup g : allGroups)
        palette.setColor(g, QPalette::Window, colour(d.textColour));
    line->setPalette(palette);
    line->setVisible(d.visible);
    widgets_[static_cast<int>(d.ref.control)][static_cast<std::size_t>(d.ref.index)] = line;
}

void WindowShell::buildPushButton(const ControlDesign& d)
{
    const ControlRef ref = d.ref;
    auto* button = new AccessKeyButton(qtText(d.caption), this);
    button->setObjectName(QString::fromStdString(layout::objectName(ref)));
    // Enter clicks the focused button as Space does; yet no button is the window's default button.
    button->setAutoDefault(true);
    button->setDefault(false);
    if (d.style == layout::ButtonStyle::Coloured) {
        QPalette palette = button->palette();
        for (QPalette::ColorGroup g : allGroups)
            palette.setColor(g, QPalette::Button, colour(d.backColour));
        button->setPalette(palette);
    }
    button->setVisible(d.visible);
    connect(button, &QPushButton::clicked, this, [this, ref] { deliverClick(ref); });

    // The mnemonic answers Alt with the letter; Alt with Shift and the letter is the same access key.
    const QKeySequence mnemonic = QKeySequence::mnemonic(button->text());
    if (!mnemonic.isEmpty()) {
        auto* upper = new QShortcut(QKeySequence(mnemonic[0].toCombined() | Qt::SHIFT), button);
        connect(upper, &QShortcut::activated, button, &AccessKeyButton::clickByKey);
    }
    widgets_[static_cast<int>(ref.control)][static_cast<std::size_t>(ref.index)] = button;
}

void WindowShell::buildTextBox(const ControlDesign& d)
{
    auto* box = new QLineEdit(qtText(d.caption), this);
    box->setObjectName(QString::fromStdString(layout::objectName(d.ref)));
    box->setMaxLength(std::numeric_limits<int>::max());
    box->setVisible(d.visible);
    // The operator's typing is the model's Text, and so is a text that a screen reader sets (Qt sets it
    // without textEdited); the model's own setting is copied back unchanged. It is copied only when an
    // operation or a reader needs it, so that a key in a long name costs no more than Qt's own line edit.
    connect(box, &QLineEdit::textChanged, this, [this] { typedPending_ = true; });
    widgets_[static_cast<int>(d.ref.control)][0] = box;
}

void WindowShell::setTabOrder()
{
    std::vector<std::pair<int, QWidget*>> order;
    for (const ControlDesign& d : layout::controlDesigns())
        if (d.tabPlace != 0)
            order.emplace_back(d.tabPlace, widget(d.ref));
    std::sort(order.begin(), order.end());
    for (std::size_t k = 1; k < order.size(); ++k)
        QWidget::setTabOrder(order[k - 1].second, order[k].second);
}

int WindowShell::pixels(Twips t) const { return qRound(t * zoom_ / twipsPerPixel); }

int WindowShell::lineWidth() const { return std::max(1, qRound(zoom_)); }

QRect WindowShell::designRect(const ControlDesign& d) const
{
    if (d.kind == ControlKind::Line) {
        // From the first point to the last, as thick as the line width, so a line grows with the zoom.
        const int w = lineWidth() - 1;
        return QRect(QPoint(pixels(d.x1), pixels(d.y1)), QPoint(pixels(d.x2) + w, pixels(d.y2) + w)).normalized();
    }
    // The name box and its button stand where the model has put them.
    const bool placed = d.ref.control == Control::Txtnimi || d.ref.control == Control::Cmdok;
    const Twips left = placed ? model_.controls.left(d.ref) : d.left;
    const Twips top = placed ? model_.controls.top(d.ref) : d.top;
    // Both edges rounded, so neighbouring controls keep their shared seams at every zoom.
    const int x = pixels(left);
    const int y = pixels(top);
    return {x, y, pixels(left + d.width) - x, pixels(top + d.height) - y};
}

void WindowShell::placeWidgets()
{
    const layout::WindowDesign& w = layout::windowDesign();
    QFont font = designFont(w.font);
    font.setPointSizeF(w.font.points * zoom_);
    setFont(font);
    QRect boardRect;
    for (const ControlDesign& d : layout::controlDesigns())
        if (onBoard(d.ref))
            boardRect |= designRect(d);
    board_->setGeometry(boardRect.translated(origin_));
    for (const ControlDesign& d : layout::controlDesigns()) {
        QWidget* widget = this->widget(d.ref);
        if (widget == nullptr)
            continue;
        widget->setGeometry(onBoard(d.ref) ? designRect(d).translated(-boardRect.topLeft())
                                           : designRect(d).translated(origin_));
        if (d.kind == ControlKind::Line)
            continue;
        QFont font = designFont(d.font);
        font.setPointSizeF(d.font.points * zoom_);
        widget->setFont(font);
        if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && d.border == layout::Border::Single)
            label->setLineWidth(lineWidth());
    }
    // What a name label shows of a long name depends on its width and font.
    for (int i = 0; i < slotCount; ++i)
        if (!model_.controls.caption(Lblnimi(i)).empty())
            showCaption(Lblnimi(i));
}

void WindowShell::showCaption(ControlRef r)
{
    // Only what can be seen of a name is laid out and painted: a pasted name of a million characters then
    // costs nothing more after its commit. The model keeps the whole name.
    auto* label = static_cast<QLabel*>(widget(r));
    label->setText(shownText(*label, QString::fromStdString(model_.controls.caption(r))));
}

void WindowShell::addViewKeys()
{
    // Keys of the view alone, as a browser has them: no event of the draw comes from them. Window-wide, so
    // that they work whatever has the focus; the name box keeps Ctrl+C for its own text.
    auto add = [this](std::initializer_list<QKeyCombination> keys, void (WindowShell::*slot)()) {
        for (QKeyCombination key : keys)
            connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, slot);
    };
    using K = QKeyCombination;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // "+" is a shifted key on many layouts, "=" the same key unshifted. Qt matches the keypad's keys and a
    // shifted "+" to these by itself; listing them too would make the keys ambiguous.
    add({K(ctrl, Qt::Key_Plus), K(ctrl, Qt::Key_Equal)}, &WindowShell::zoomIn);
    add({K(ctrl, Qt::Key_Minus)}, &WindowShell::zoomOut);
    add({K(ctrl, Qt::Key_0)}, &WindowShell::zoomReset);
    connect(new QShortcut(QKeySequence(Qt::Key_F11), this), &QShortcut::activated, this,
            [this] { setFullScreen(!fullScreen()); });
    // Escape has no other use in this window.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            [this] { setFullScreen(false); });
    connect(new QShortcut(QKeySequence::Copy, this), &QShortcut::activated, this, &WindowShell::copyDrawnOrder);
}

zoom::Size WindowShell::clientRoom() const
{
    const QRect available = screen()->availableGeometry();
    // The frame is known once the window is shown; before that the whole available area.
    const QSize frame = isVisible() ? frameGeometry().size() - size() : QSize();
    return {static_cast<double>(available.width() - frame.width()),
            static_cast<double>(available.height() - frame.height())};
}

void WindowShell::setZoom(double zoom)
{
    if (fullScreen() || zoom == zoom_)
        return;
    zoom_ = zoom;
    const QRect before = geometry();
    placeWidgets();
    const QSize size(pixels(layout::windowDesign().clientWidth), pixels(layout::windowDesign().clientHeight));
    if (!isVisible()) {
        resize(size);
        return;
    }
    // The top-left corner stays, moved only as far as the screen needs.
    const QRect available = screen()->availableGeometry();
    const QSize frame = frameGeometry().size() - before.size();
    const QPoint frameOffset = before.topLeft() - frameGeometry().topLeft();
    QRect outer(frameGeometry().topLeft(), size + frame);
    outer.moveRight(std::min(outer.right(), available.right()));
    outer.moveBottom(std::min(outer.bottom(), available.bottom()));
    outer.moveLeft(std::max(outer.left(), available.left()));
    outer.moveTop(std::max(outer.top(), available.top()));
    setGeometry(QRect(outer.topLeft() + frameOffset, size));
}

void WindowShell::startZoomed(double zoom)
{
    while (!zoom::fits(zoom, designSize(), clientRoom()) && zoom::stepDown(zoom))
        zoom = *zoom::stepDown(zoom);
    setZoom(zoom);
}

void WindowShell::zoomIn()
{
    if (const std::optional<double> next = zoom::stepUp(zoom_, designSize(), clientRoom()))
        setZoom(*next);
}

void WindowShell::zoomOut()
{
    if (const std::optional<double> next = zoom::stepDown(zoom_))
        setZoom(*next);
}

void WindowShell::zoomReset() { setZoom(1.0); }

void WindowShell::setFullScreen(bool on)
{
    if (on == fullScreen())
        return;
    if (on) {
        restore_ = Restore{geometry(), zoom_};
        showFullScreen();
        fitFullScreen();
        return;
    }
    const Restore was = *restore_;
    restore_.reset();
    showNormal();
    origin_ = QPoint();
    zoom_ = 0; // so that setZoom lays out again
    setZoom(was.zoom);
    setGeometry(was.geometry);
}

void WindowShell::fitFullScreen()
{
    const zoom::Size design = designSize();
    zoom_ = zoom::fitting(design, {static_cast<double>(width()), static_cast<double>(height())});
    origin_ = QPoint((width() - pixels(layout::windowDesign().clientWidth)) / 2,
                     (height() - pixels(layout::windowDesign().clientHeight)) / 2);
    placeWidgets();
}

void WindowShell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The screen's size reaches the window when the platform has made it full screen.
    if (fullScreen())
        fitFullScreen();
}

void WindowShell::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    // One step per notch; a touchpad's small turns add up to a notch.
    wheelAngle_ += event->angleDelta().y();
    for (; wheelAngle_ >= 120; wheelAngle_ -= 120)
        zoomIn();
    for (; wheelAngle_ <= -120; wheelAngle_ += 120)
        zoomOut();
    event->accept();
}

bool WindowShell::copyDrawnOrder()
{
    const std::string text = drawnOrder(model());
    if (text.empty())
        return false;
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    return true;
}

void WindowShell::showCentred()
{
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen()->availableGeometry()));
    show();
    std::vector<std::pair<int, ControlRef>> order;
    for (const ControlDesign& d : layout::controlDesigns())
        if (d.tabPlace != 0)
            order.emplace_back(d.tabPlace, d.ref);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [place, ref] : order) {
        if (model_.controls.visible(ref)) {
            widget(ref)->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

QWidget* WindowShell::widget(ControlRef r) const
{
    const auto& members = widgets_[static_cast<int>(r.control)];
    if (r.index < 0 || static_cast<std::size_t>(r.index) >= members.size())
        return nullptr;
    return members[static_cast<std::size_t>(r.index)];
}

std::optional<ControlRef> WindowShell::controlOf(const QWidget* w) const
{
    for (int k = 0; k < controlKinds; ++k) {
        const auto& members = widgets_[static_cast<std::size_t>(k)];
        const auto at = std::find(members.begin(), members.end(), w);
        if (at != members.end())
            return ControlRef{static_cast<Control>(k), static_cast<std::int16_t>(at - members.begin())};
    }
    return std::nullopt;
}

const WindowModel& WindowShell::model() const
{
    // Reading the model is no change to it: the typed text is the model's already, only not yet copied.
    const_cast<WindowShell*>(this)->syncTypedText();
    return model_;
}

void WindowShell::syncTypedText()
{
    if (!typedPending_)
        return;
    typedPending_ = false;
    model_.controls.setTypedText(static_cast<QLineEdit*>(widget({Control::Txtnimi}))->text().toStdString());
}

Moment WindowShell::now() const
{
    if (ticks_ == TickSource::Manual)
        return manualNow_;
    return std::chrono::duration_cast<Moment>(std::chrono::steady_clock::now() - clockOrigin_);
}

Moment WindowShell::frameInterval() const
{
    const qreal hz = screen() != nullptr ? screen()->refreshRate() : 0;
    return std::chrono::duration_cast<Moment>(std::chrono::duration<double>(1.0 / (hz >= 1 ? hz : 60.0)));
}

std::optional<Moment> WindowShell::nextWakeup() const { return wakeupAfter(now()); }

std::optional<Moment> WindowShell::wakeupAfter(Moment moment) const
{
    if (closed_ || !started_)
        return std::nullopt;
    return scheduler_.nextWakeup(moment, frameInterval(), idleWakeup);
}

void WindowShell::advanceClock(Moment by)
{
    Q_ASSERT(ticks_ == TickSource::Manual);
    manualNow_ += by;
    wake();
}

void WindowShell::fireTick(Control t) { deliverTick(t); }

void WindowShell::startTimers()
{
    if (started_ || closed_)
        return;
    started_ = true;
    scheduler_.start(model_, now());
    armWakeup();
}

void WindowShell::wake()
{
    ++wakeups_;
    catchUp(now());
    showColours();
    armWakeup();
}

void WindowShell::catchUp(Moment moment)
{
    if (closed_)
        return;
    syncTypedText();
    startTimers();
    scheduler_.catchUp(model_, moment, [this](Control t, Moment) {
        mirror();
        if (t == Control::Tmr3)
            accessible_->present(std::nullopt);
    });
}

void WindowShell::armWakeup()
{
    if (ticks_ == TickSource::Manual)
        return;
    const Moment moment = now();
    const std::optional<Moment> next = wakeupAfter(moment);
    if (!next) {
        wakeTimer_->stop();
        return;
    }
    // Frames and the name box are seen, so they are kept to the millisecond; the idle wakeup may be late
    // or early by a little and share the system's wakeup with others.
    const bool seen = scheduler_.running(Control::Tmr2) || scheduler_.running(Control::Tmr3);
    wakeTimer_->setTimerType(seen ? Qt::PreciseTimer : Qt::CoarseTimer);
    // Rounded up: a wakeup before the due moment would find nothing to deliver.
    wakeTimer_->start(std::chrono::ceil<std::chrono::milliseconds>(*next - moment));
}

void WindowShell::closeEvent(QCloseEvent* event)
{
    // Nothing is asked and nothing saved: the board ends with the window.
    closed_ = true;
    wakeTimer_->stop();
    awaitLastFrame(*this);
    event->accept();
}

void WindowShell::deliverClick(ControlRef r)
{
    if (closed_)
        return;
    // The ticks that fell due before the click come first, as they would from perfect timers.
    const Moment moment = now();
    catchUp(moment);
    if (acceptsClick(model_, r)) {
        click(model_, r);
        mirror();
        accessible_->present(r);
        scheduler_.follow(model_, moment);
    }
    showColours();
    armWakeup();
}

void WindowShell::deliverTick(Control t)
{
    if (closed_ || !timerOn(model_, t))
        return;
    syncTypedText();
    tick(model_, t);
    mirror();
    if (t == Control::Tmr3)
        accessible_->present(std::nullopt);
    showColours();
    scheduler_.follow(model_, now());
    armWakeup();
}

void WindowShell::showColours()
{
    for (QLabel* label : coloursToShow_)
        static_cast<SlotLabel*>(label)->showBack();
    coloursToShow_.clear();
}

void WindowShell::mirror()
{
    // Walked in place, twice, so that the ticks build no list. Shows first: when an operation hides the
    // focused button, the toolkit moves the focus on to the next control in the tab order that this same
    // operation leaves visible.
    const Controls& controls = model_.controls;
    auto isShow = [&controls](const Change& c) { return c.property == Property::Visible && controls.visible(c.ref); };
    // Many slot labels shown at once (the restart) are shown with the board, hidden while they change: Qt
    // asks the display server where the pointer is for each widget shown on its own, one round trip each.
    int boardShows = 0;
    controls.forEachChange([&](const Change& c) { boardShows += isShow(c) && onBoard(c.ref) ? 1 : 0; });
    const bool showBoard = boardShows >= manyShows && board_->isVisible();
    if (showBoard)
        board_->hide();
    controls.forEachChange([&](const Change& c) {
        if (isShow(c))
            apply(c);
    });
    controls.forEachChange([&](const Change& c) {
        if (!isShow(c))
            apply(c);
    });
    model_.controls.clearChanges();
    if (showBoard)
        board_->show();
}

void WindowShell::apply(const Change& change)
{
    ++widgetUpdates_;
    const ControlRef r = change.ref;
    const Controls& c = model_.controls;
    switch (change.property) {
    case Property::Visible: widget(r)->setVisible(c.visible(r)); break;
    case Property::Enabled:
        // The scheduler reads the timers from the model after each operation.
        if (r.control != Control::Tmr1 && r.control != Control::Tmr2 && r.control != Control::Tmr3)
            widget(r)->setEnabled(c.enabled(r));
        break;
    case Property::BackColor: {
        auto* label = static_cast<SlotLabel*>(widget(r));
        if (label->setBack(slotRole(c.backColor(r))))
            coloursToShow_.push_back(label);
        break;
    }
    case Property::Caption:
        showCaption(r);
        if (r.control == Control::Lblnimi)
            accessible_->renamed(r.index);
        break;
    case Property::Left:
    case Property::Top: widget(r)->setGeometry(designRect(layout::controlDesign(r)).translated(origin_)); break;
    case Property::Text: static_cast<QLineEdit*>(widget(r))->setText(QString::fromStdString(c.txtnimiText())); break;
    }
}

QPalette WindowShell::slotPalette()
{
    const layout::ControlDesign& d = layout::controlDesign(Lblnro(0));
    QPalette palette = labelPalette(colour(d.backColour), colour(d.textColour));
    for (QPalette::ColorGroup g : allGroups) {
        palette.setColor(g, slotRole(Colour::ButtonFace), systemColour(layout::ColourRole::ButtonFace));
        palette.setColor(g, slotRole(Colour::Yellow), QColor(255, 255, 0));
        palette.setColor(g, slotRole(Colour::Red), QColor(255, 0, 0));
    }
    return palette;
}

} // namespace tapsola
