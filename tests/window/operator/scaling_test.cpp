// The window scaled as on a projector: run with QT_SCALE_FACTOR set (CTest runs it at several factors). The
// checks look at the pixels the window really paints, in device pixels, where fractional factors round.
#include "application.h"
#include "layout.h"
#include "operator_window.h"
#include "window_checks.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTest>

#include <cmath>
#include <functional>
#include <utility>

using namespace tapsola;
using namespace tapsola::test;

Q_DECLARE_METATYPE(tapsola::ControlRef)

namespace {

double scaleFactor() { return qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(); }

QImage deviceImage(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// A logical coordinate of the layout in device pixels.
double device(double logical) { return logical * scaleFactor(); }

QColor lineColour() { return QApplication::palette().color(QPalette::Active, QPalette::Text); }
QColor windowColour() { return {128, 128, 128}; }

// What a pixel of the board shows: a grid line, the window's background (no label there), or a label.
char classOf(QRgb pixel)
{
    if (pixel == lineColour().rgb())
        return 'L';
    if (pixel == windowColour().rgb())
        return 'W';
    return 'S';
}

struct Run {
    char kind;
    int start;
    int length;
};

// Consecutive pixels of one class along a row (horizontal) or a column of the image.
QList<Run> runsAlong(const QImage& image, bool horizontal, int at, int from, int to)
{
    QList<Run> runs;
    for (int k = from; k < to; ++k) {
        const QRgb p = horizontal ? image.pixel(k, at) : image.pixel(at, k);
        const char c = classOf(p);
        if (!runs.isEmpty() && runs.last().kind == c)
            ++runs.last().length;
        else
            runs.append({c, k, 1});
    }
    return runs;
}

QString describe(const QList<Run>& runs)
{
    QStringList parts;
    for (const Run& r : runs)
        parts << QStringLiteral("%1@%2+%3").arg(QLatin1Char(r.kind)).arg(r.start).arg(r.length);
    return parts.join(QLatin1Char(' '));
}

// Checks a scan against the lines it should cross, in order, and what lies between each two; empty when it
// matches. positions: logical x (or y) of the lines; between[k]: the class between line k and line k + 1.
// The scan starts and ends on the window's background outside the board.
QString scanMismatch(QList<Run> runs, const QList<double>& positions, const QString& between, const QString& where)
{
    if (!runs.isEmpty() && runs.first().kind == 'W')
        runs.removeFirst();
    if (!runs.isEmpty() && runs.last().kind == 'W')
        runs.removeLast();
    QString expected;
    for (qsizetype k = 0; k < positions.size(); ++k) {
        expected += QLatin1Char('L');
        if (k < between.size())
            expected += between[k];
    }
    QString got;
    for (const Run& r : runs)
        got += QLatin1Char(r.kind);
    if (got != expected)
        return where + QStringLiteral(": runs %1, expected %2\n").arg(got, expected) + describe(runs);
    // Each line is one run where the layout puts it, as thick as one logical pixel rounds to.
    const int thickest = int(std::ceil(scaleFactor()));
    qsizetype k = 0;
    for (const Run& r : runs) {
        if (r.kind != 'L')
            continue;
        const double want = device(positions[k++]);
        if (std::abs(r.start - want) > 1.0 || r.length < 1 || r.length > thickest)
            return where + QStringLiteral(": line at %1 drawn at %2, %3 pixels thick\n").arg(want).arg(r.start).arg(r.length) +
                   describe(runs);
    }
    return {};
}

constexpr double px(layout::Twips t) { return t / 15.0; }

// The vertical lines of the board from left to right and what lies between them: number cell, name cell,
// spare cell (the window's background) in each column.
QList<double> verticalLines()
{
    QList<double> xs;
    for (int c = 0; c < layout::board::columns; ++c)
        for (layout::Twips x : {layout::board::numberLeft, layout::board::nameLeft, layout::board::spareLeft})
            xs << px(x + c * layout::board::columnPitch);
    xs << px(layout::board::right);
    return xs;
}

QList<double> horizontalLines()
{
    QList<double> ys;
    for (int r = 0; r <= layout::board::rows; ++r)
        ys << px(layout::board::firstRowTop + r * layout::board::rowPitch);
    return ys;
}

// The bounding box of the pixels where two images of the same size differ.
QRect differingPixels(const QImage& a, const QImage& b)
{
    QRect r;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                r |= QRect(x, y, 1, 1);
    return r;
}

// The ink of a caption: where the control painted with its text differs from the same control without it.
QRect inkOf(QWidget* w, const std::function<void(const QString&)>& setText, const QString& text)
{
    setText(text);
    const QImage with = deviceImage(w);
    setText(QString());
    const QImage without = deviceImage(w);
    setText(text);
    return differingPixels(with, without);
}

// The same caption drawn with nothing to clip it, at the same scale.
QRect freeInkOf(const QFont& font, const QString& text)
{
    const QFontMetrics metrics(font);
    const QSize room(metrics.horizontalAdvance(text) + 40, metrics.height() + 40);
    QImage image((QSizeF(room) * scaleFactor()).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(scaleFactor());
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(QPoint(20, 20), room), Qt::TextShowMnemonic, text);
    }
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// The device pixels that a widget at these logical pixels paints: each edge scaled and rounded.
QRect deviceRect(const QRect& logical)
{
    auto edge = [](int v) { return int(std::floor(v * scaleFactor() + 0.5)); };
    return QRect(QPoint(edge(logical.left()), edge(logical.top())),
                 QPoint(edge(logical.left() + logical.width()) - 1, edge(logical.top() + logical.height()) - 1));
}

// The most frequent colour of an image: a label's back colour.
QColor dominantColour(const QImage& image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            best = it.key(), most = it.value();
    return QColor::fromRgb(best);
}

int countOf(const QImage& image, QColor c)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == c.rgb();
    return n;
}

enum class Board { Setup, AllHundredSomeTaken };

} // namespace

class ScalingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(scaleFactor() > 1.0, "run with QT_SCALE_FACTOR above 1");
        // The colours that tell the board's pixels apart must differ from each other and from the labels'.
        const QPalette p = QApplication::palette();
        for (QColor c : {p.color(QPalette::Button), p.color(QPalette::Disabled, QPalette::WindowText)})
            QVERIFY(c != lineColour() && c != windowColour());
    }

    void windowIsScaledWhole()
    {
        auto operatorWindow = openWindow(Time::Manual);
        QCOMPARE(operatorWindow->devicePixelRatio(), scaleFactor());
        QCOMPARE(operatorWindow->size(), QSize(1138, 490));
        const QImage image = deviceImage(operatorWindow.get());
        QCOMPARE(image.size(), (QSizeF(1138, 490) * scaleFactor()).toSize());
    }

    void gridLinesMeetTheLabels_data()
    {
        QTest::addColumn<int>("board");
        QTest::addColumn<bool>("acrossRows");
        QTest::newRow("Setup, across the rows") << int(Board::Setup) << true;
        QTest::newRow("Setup, down the columns") << int(Board::Setup) << false;
        QTest::newRow("100 players, red slots, down the columns") << int(Board::AllHundredSomeTaken) << false;
    }

    // No gap shows the window's background between a line and a label, no seam doubles a line, and every
    // line is one run of pixels at its place.
    void gridLinesMeetTheLabels()
    {
        QFETCH(int, board);
        QFETCH(bool, acrossRows);
        auto operatorWindow = openWindow(Time::Manual);
        if (Board(board) == Board::AllHundredSomeTaken) {
            clickControl(*operatorWindow, {Control::Cmdmaara, 3});
            openBoard(*operatorWindow);
            // Empty names, so that only the red back colour meets the lines.
            for (int slot : {0, 1, 24, 25, 49, 50, 63, 75, 98, 99})
                giveByHand(*operatorWindow, slot, QString());
            QCOMPARE(operatorWindow->model().reservedCount, std::int16_t(10));
        }
        settle();
        const QImage image = deviceImage(operatorWindow.get());
        const QList<double> xs = verticalLines();
        const QList<double> ys = horizontalLines();
        const int left = int(std::floor(device(xs.first())));
        const int right = int(std::floor(device(xs.last() + 1))) + 1;
        const int top = int(std::floor(device(ys.first())));
        const int bottom = int(std::floor(device(ys.last() + 1))) + 1;
        if (acrossRows) {
            // Number, name and spare cell in each column: the spare cell shows the window.
            const QString between = QStringLiteral("SSWSSWSSWSSW");
            for (int r = 0; r < layout::board::rows; ++r) {
                const int y = int(device(ys[r] + 8));
                const QString wrong = scanMismatch(runsAlong(image, true, y, left - 2, right + 2), xs, between,
                                                   QStringLiteral("row %1 (y %2)").arg(r).arg(y));
                QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
            }
        } else {
            const QString labels(layout::board::rows, QLatin1Char('S'));
            const QString window(layout::board::rows, QLatin1Char('W'));
            for (int c = 0; c < layout::board::columns; ++c) {
                const double number = px(layout::board::numberLeft + c * layout::board::columnPitch) + 16;
                const double name = px(layout::board::nameLeft + c * layout::board::columnPitch) + 100;
                const double spare = px(layout::board::spareLeft + c * layout::board::columnPitch) + 16;
                // With the board open the numbers are written in the lines' colour: only in Setup, where
                // they are greyed, does a scan down the numbers see nothing but lines and labels.
                QList<std::pair<double, QString>> scans{{name, labels}, {spare, window}};
                if (Board(board) == Board::Setup)
                    scans.append({number, labels});
                for (const auto& [x, between] : scans) {
                    const int at = int(device(x));
                    const QString wrong = scanMismatch(runsAlong(image, false, at, top - 2, bottom + 2), ys, between,
                                                       QStringLiteral("column at x %1").arg(at));
                    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
                }
            }
        }
    }

    void nameBoxLiesOverItsNameLabel_data()
    {
        QTest::addColumn<int>("slot");
        for (int slot : {0, 24, 37, 50, 99})
            QTest::newRow(qPrintable(QStringLiteral("slot %1").arg(slot))) << slot;
    }

    // Left, top and width of the box equal those of the name label in device pixels: what the label paints
    // and what the box paints, each found by hiding it.
    void nameBoxLiesOverItsNameLabel()
    {
        QFETCH(int, slot);
        auto operatorWindow = openWindow(Time::Manual);
        clickControl(*operatorWindow, {Control::Cmdmaara, 3});
        openBoard(*operatorWindow);
        clickControl(*operatorWindow, Lblnro(slot));
        clickControl(*operatorWindow, {Control::Cmdyes});
        advanceToTick(*operatorWindow, Control::Tmr3);
        QWidget* box = operatorWindow->widget({Control::Txtnimi});
        QWidget* name = operatorWindow->widget(Lblnimi(slot));
        QWidget* ok = operatorWindow->widget({Control::Cmdok});
        QVERIFY(box->isVisible());
        // Lines and Cmdok paint over the edges; away for the measurement, as is the label below.
        for (std::int16_t k = 0; k < lineCount; ++k)
            operatorWindow->widget({Control::Line1, k})->hide();
        ok->hide();
        if (slot % layout::board::rows != layout::board::rows - 1)
            operatorWindow->widget(Lblnimi(slot + 1))->hide();
        auto paintedBy = [&operatorWindow](QWidget* w) {
            const QImage shown = deviceImage(operatorWindow.get());
            w->hide();
            const QImage hidden = deviceImage(operatorWindow.get());
            w->show();
            return differingPixels(shown, hidden);
        };
        const QRect boxPixels = paintedBy(box);
        box->hide();
        const QRect labelPixels = paintedBy(name);
        const QString what = QStringLiteral("box %1,%2 %3x%4, label %5,%6 %7x%8")
                                 .arg(boxPixels.x()).arg(boxPixels.y()).arg(boxPixels.width()).arg(boxPixels.height())
                                 .arg(labelPixels.x()).arg(labelPixels.y()).arg(labelPixels.width()).arg(labelPixels.height());
        QVERIFY2(!labelPixels.isEmpty(), qPrintable(what));
        QVERIFY2(boxPixels.left() == labelPixels.left() && boxPixels.top() == labelPixels.top() &&
                     boxPixels.right() == labelPixels.right() && boxPixels.bottom() >= labelPixels.bottom(),
                 qPrintable(what));
        QCOMPARE(labelPixels, deviceRect(windowRect(name)));
    }

    // Every fixed caption is drawn whole: as wide and high as the same text drawn with nothing to clip it,
    // and inside the control's room for text.
    void captionsFitTheirControls()
    {
        auto operatorWindow = openWindow(Time::Manual);
        struct Case {
            ControlRef ref;
            QString text;
        };
        QList<Case> cases;
        for (const layout::ControlDesign& d : layout::controlDesigns()) {
            if ((d.kind == layout::ControlKind::Label || d.kind == layout::ControlKind::PushButton) && !d.caption.empty())
                cases.append({d.ref, QString::fromStdString(d.caption)});
        }
        cases.append({{Control::Lblpelaajat2}, QStringLiteral(" 100")});
        QVERIFY(cases.size() > 100);
        for (const Case& c : cases) {
            QWidget* w = operatorWindow->widget(c.ref);
            auto* button = qobject_cast<QPushButton*>(w);
            auto* label = qobject_cast<QLabel*>(w);
            QVERIFY(button || label);
            auto setText = [button, label](const QString& t) {
                if (button)
                    button->setText(t);
                else
                    label->setText(t);
            };
            const QRect ink = inkOf(w, setText, c.text);
            const QRect free = freeInkOf(w->font(), c.text);
            QRect room = w->contentsRect();
            if (button) {
                QStyleOptionButton option;
                option.initFrom(button);
                room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            }
            const QRect roomPixels = deviceRect(room);
            const QString what = QStringLiteral("%1 \"%2\": ink %3,%4 %5x%6, unclipped %7x%8, room %9,%10 %11x%12")
                                     .arg(w->objectName(), c.text).arg(ink.x()).arg(ink.y()).arg(ink.width())
                                     .arg(ink.height()).arg(free.width()).arg(free.height()).arg(roomPixels.x())
                                     .arg(roomPixels.y()).arg(roomPixels.width()).arg(roomPixels.height());
            QVERIFY2(!ink.isEmpty(), qPrintable(what));
            QVERIFY2(ink.width() >= free.width() - 1 && ink.height() >= free.height() - 1, qPrintable(what + " clipped"));
            QVERIFY2(roomPixels.contains(ink), qPrintable(what + " outside its room"));
        }
    }

    void labelsKeepTheirColours_data()
    {
        QTest::addColumn<int>("board");
        QTest::addColumn<ControlRef>("target");
        QTest::addColumn<QColor>("back");
        QTest::addColumn<bool>("greyed");
        const QColor face = QApplication::palette().color(QPalette::Button);
        QTest::newRow("free number in Setup, greyed") << int(Board::Setup) << Lblnro(0) << face << true;
        QTest::newRow("clicked number, yellow, greyed") << int(Board::AllHundredSomeTaken) << Lblnro(10) << QColor(255, 255, 0) << true;
        QTest::newRow("taken number, red, greyed") << int(Board::AllHundredSomeTaken) << Lblnro(3) << QColor(255, 0, 0) << true;
        QTest::newRow("Lblpelaajat1 orange") << int(Board::Setup) << ControlRef{Control::Lblpelaajat1} << QColor(255, 128, 0) << false;
        QTest::newRow("Lblots grey") << int(Board::Setup) << ControlRef{Control::Lblots} << QColor(128, 128, 128) << false;
        QTest::newRow("Lblalusta magenta") << int(Board::AllHundredSomeTaken) << ControlRef{Control::Lblalusta} << QColor(255, 0, 255) << false;
    }

    // A disabled slot keeps its back colour and shows its number greyed; a coloured label shows its back
    // colour and its text colour.
    void labelsKeepTheirColours()
    {
        QFETCH(int, board);
        QFETCH(ControlRef, target);
        QFETCH(QColor, back);
        QFETCH(bool, greyed);
        auto operatorWindow = openWindow(Time::Manual);
        if (Board(board) == Board::AllHundredSomeTaken) {
            openBoard(*operatorWindow);
            giveByHand(*operatorWindow, 3, QStringLiteral("Ville"));
            clickControl(*operatorWindow, Lblnro(10)); // the new-name prompt: the board frozen, the number yellow
        }
        auto* label = static_cast<QLabel*>(operatorWindow->widget(target));
        QCOMPARE(label->isEnabled(), !greyed);
        const QImage image = deviceImage(label);
        QCOMPARE(dominantColour(image), back);
        const QColor text = label->palette().color(greyed ? QPalette::Disabled : QPalette::Active, QPalette::WindowText);
        const QColor enabledText = label->palette().color(QPalette::Active, QPalette::WindowText);
        QVERIFY2(countOf(image, text) > 0, qPrintable(QStringLiteral("no pixel in the text colour %1").arg(text.name())));
        if (greyed) {
            QVERIFY(text != enabledText);
            QCOMPARE(countOf(image, enabledText), 0);
        }
    }
};

TAPSOLA_TEST_MAIN(ScalingTest)
#include "scaling_test.moc"
