#include "audience_window.h"

#include "accessible.h"
#include "application.h"
#include "qt_design.h"
#include "restate_geometry.h"

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QTimer>

#include <algorithm>

namespace tapsola {

namespace {

// How much of the window the title may fill.
constexpr double titleWidth = 0.8;
constexpr double titleHeight = 0.4;
constexpr int pointerStillMs = 2000;

} // namespace

AudienceWindow::AudienceWindow(Session& session)
    : QWidget(nullptr), session_(session), title_(nullptr), board_(nullptr), blank_(nullptr),
      stillness_(new QTimer(this))
{
    // Before anything in it exists, which Qt might describe.
    keepFromAssistiveTechnology(*this);
    setObjectName(QStringLiteral("audience"));
    setWindowTitle(QStringLiteral("Tapsola – yleisönäkymä"));
    // Shown without taking the focus from the operator's window; never what ends the program.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    const layout::WindowDesign& w = layout::windowDesign();
    setPalette(qt::withColour(palette(), QPalette::Window, qt::colour(w.backColour)));
    setAutoFillBackground(true);
    setFont(designFont(w.font));

    // The title over the board, which comes first.
    board_ = new AudienceBoard(this);
    const layout::ControlDesign& ots = layout::controlDesign({Control::Lblots});
    title_ = new QLabel(qt::text(ots.caption), this);
    title_->setObjectName(QStringLiteral("title"));
    title_->setAlignment(Qt::AlignCenter);
    title_->setPalette(qt::labelPalette(qt::colour(ots.backColour), qt::colour(ots.textColour)));
    title_->setAutoFillBackground(false);
    title_->setFont(designFont(ots.font));
    blank_ = new QWidget(this);
    blank_->setObjectName(QStringLiteral("blank"));
    blank_->setPalette(qt::withColour(blank_->palette(), QPalette::Window, Qt::black));
    blank_->setAutoFillBackground(true);
    blank_->hide();
    // Every move of the pointer comes to the window itself, whatever it is over: it takes no clicks anyway.
    for (QWidget* part : {static_cast<QWidget*>(board_), static_cast<QWidget*>(title_), blank_})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    setMouseTracking(true);
    // Hidden from the start: a pointer that has not moved over a new window is a still one.
    setCursor(Qt::BlankCursor);
    stillness_->setObjectName(QStringLiteral("pointerStillness"));
    stillness_->setSingleShot(true);
    stillness_->setInterval(pointerStillMs);
    connect(stillness_, &QTimer::timeout, this, [this] { setCursor(Qt::BlankCursor); });

    resize(960, 540);
    // Its size follows its screen's, also while it draws every frame of a spin on a busy machine.
    restateGeometryWhenExposed(*this);
    layOut(session_.model());
}

AudienceWindow::~AudienceWindow() = default;

void AudienceWindow::layOut(const WindowModel& m)
{
    const bool setup = phaseOf(m) == Phase::Setup;
    title_->setVisible(setup);
    board_->setVisible(!setup);
    if (setup) {
        arranged_ = {};
        arranged_.count = 0;
        const layout::ControlDesign& ots = layout::controlDesign({Control::Lblots});
        QFont font = designFont(ots.font);
        const QFontMetricsF metrics(font);
        const double scale = std::min(titleWidth * width() / metrics.horizontalAdvance(title_->text()),
                                      titleHeight * height() / metrics.height());
        font.setPointSizeF(std::max(1.0, ots.font.points * scale));
        title_->setFont(font);
        title_->setGeometry(rect());
        return;
    }
    arranged_ = arrangement::arrange(m.playerCount, width(), height());
    board_->arrange(arranged_, m);
}

void AudienceWindow::mirror(const WindowModel& m, const Changes& changes, const Operation& op)
{
    // Only a click or an undo opens the board, changes the count or clears it.
    if (op.kind != Operation::Kind::Tick) {
        const bool setup = phaseOf(m) == Phase::Setup;
        if (setup != (arranged_.count == 0) || (!setup && m.playerCount != arranged_.count)) {
            layOut(m);
            return;
        }
    }
    changes.forEach([&](const Change& c) { board_->apply(c, m); });
    // The marks and the count follow the model and what changed, whichever operation it was.
    board_->showMarks(m);
}

void AudienceWindow::setFullScreen(bool on)
{
    if (on)
        showFullScreen();
    else
        showNormal();
}

void AudienceWindow::setBlank(bool on)
{
    blank_->setGeometry(rect());
    blank_->raise();
    blank_->setVisible(on);
}

bool AudienceWindow::isBlank() const { return !blank_->isHidden(); }

void AudienceWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    blank_->setGeometry(rect());
    layOut(session_.model());
}

void AudienceWindow::closeEvent(QCloseEvent* event)
{
    // Nothing more to show: the window is deleted once the close has run its course.
    event->accept();
    emit closed();
}

void AudienceWindow::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    if (cursor().shape() == Qt::BlankCursor)
        setCursor(Qt::ArrowCursor);
    stillness_->start();
}

bool AudienceWindow::event(QEvent* event)
{
    // Nothing to wait for while the pointer is elsewhere; back over the window, it shows when it moves.
    if (event->type() == QEvent::Leave || event->type() == QEvent::Hide)
        stillness_->stop();
    return QWidget::event(event);
}

} // namespace tapsola
