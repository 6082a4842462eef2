// Reads a picture of the real program's audience window, full screen, and finds in each cell the letters that
// belong there: every number in use in its cell, and each of the names committed in some name cell, where
// the letters' outlines put them, each name whole where it fits, smaller where it fits so, else shortened
// with "…", and no letter of it cut at the cell's edge; the count of numbers taken above the board; the
// window's ground in the margins of the picture's safe area; and the marks: the slot of the name committed
// last framed, or with --drawn, the one number lit (the drawn one, its name awaited) framed thickly and no
// name marked. The cells are where the arrangement puts them for the picture's size; the fonts are the
// program's, set up as the program sets them up. One "ok: ..." or "FAIL: ..." line per check; exits 1 if any
// failed.
// Usage: audience_letters [--drawn] PICTURE PLAYERS [NAME...]    (on Qt's offscreen platform; the names in
// the order they were committed)

#include "window_checks.h"

#include "arrangement.h"
#include "audience_board.h"
#include "qt_design.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainterPath>

#include <cmath>
#include <cstdio>

using namespace tapsola;
using namespace tapsola::test;

namespace {

QRect toQt(const arrangement::Rect& r) { return {r.x, r.y, r.width, r.height}; }

// The ground of a cell: its colour at the corner away from its text, a number's bottom left and a name's
// bottom right, inside a frame `inset` wide.
QColor groundOf(const QImage& picture, const QRect& cell, bool number, int inset)
{
    return picture.pixelColor(number ? cell.left() + 1 + inset : cell.right() - 1 - inset, cell.bottom() - 1 - inset);
}

// Where `text` should be seen in the cell, in `font`: in the middle of the cell's height, a number to its right
// edge and a name from its left, the padding away; within `area`. Its whole outline, uncut, in `whole`.
QRect expectedInk(const QString& text, const QFont& font, const QRect& cell, bool number, int padding, const QRect& area,
                  QRect* whole = nullptr)
{
    const QPointF baseline = AudienceBoard::baseline(cell, font, text, number, padding);
    if (whole != nullptr)
        *whole = outlineInk(text, font, baseline, QRectF(-1e6, -1e6, 2e6, 2e6), 1.0);
    return outlineInk(text, font, baseline, area, 1.0) & area;
}

// How unlike `text` drawn at `baseline` in `font` the ink of `area` is: the pixels inked in one and not the
// other, as a share of those inked in either (0 the same shape, 1 nothing in common). A pixel is ink where it
// is far from `ground`, which leaves out the soft edges that anti-aliasing adds.
double shapeDifference(const QImage& picture, const QRect& area, QColor ground, const QString& text, const QFont& font,
                       QPointF baseline)
{
    QPainterPath path;
    path.addText(baseline, font, text);
    const QRect inside = area & picture.rect();
    int either = 0, one = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            const bool inked = std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                                   std::abs(c.blue() - ground.blue()) > 192;
            const bool drawn = path.contains(QPointF(x + 0.5, y + 0.5));
            either += inked || drawn ? 1 : 0;
            one += inked != drawn ? 1 : 0;
        }
    return either == 0 ? 0 : double(one) / either;
}

} // namespace

int main(int argc, char* argv[])
{
    Application app(argc, argv);
    int first = 1;
    const bool drawn = argc > 1 && QByteArray(argv[1]) == "--drawn";
    if (drawn)
        ++first;
    if (argc < first + 2) {
        std::fprintf(stderr, "usage: audience_letters [--drawn] PICTURE PLAYERS [NAME...]\n");
        return 2;
    }
    const QImage picture = QImage(QString::fromLocal8Bit(argv[first])).convertToFormat(QImage::Format_RGB32);
    const int players = QByteArray(argv[first + 1]).toInt();
    QStringList names;
    for (int k = first + 2; k < argc; ++k)
        names << QString::fromLocal8Bit(argv[k]);
    if (picture.isNull() || players < 2 || players > slotCount) {
        std::printf("FAIL: no picture in %s, or no count of players in \"%s\"\n", argv[first], argv[first + 1]);
        return 1;
    }

    const arrangement::Arrangement a = arrangement::arrange(players, picture.width(), picture.height());
    const QFont letters = AudienceBoard::letters(a.letters());
    const QColor numberText = qt::colour(layout::controlDesign(Lblnro(0)).textColour);
    const QColor nameText = qt::colour(layout::controlDesign(Lblnimi(0)).textColour);
    const QColor around = qt::colour(layout::windowDesign().backColour);
    const QColor yellow = expectedBackColour(Colour::Yellow);
    const QColor spotColour = qt::colour(layout::controlDesign({Control::Lblalusta}).backColour);
    const int padding = a.textPadding();
    const int spotWidth = AudienceBoard::spotlightWidth(a);
    const int confirmedWidth = AudienceBoard::confirmedWidth(a);
    std::printf("%dx%d picture, %d players: %d columns of %.1f-pixel rows, letters of %d pixels (names down to %.1f), "
                "the count's of %.1f\n",
                picture.width(), picture.height(), players, a.columns, a.rowHeight, letters.pixelSize(),
                a.smallestLetters, a.countLetters);

    QStringList faults;
    // The margins of the safe area are the window's ground: nothing of the board there.
    const QRect safe = toQt(a.safe);
    int outside = 0;
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2)
            if (!safe.contains(x, y) && picture.pixelColor(x, y) != around)
                ++outside;
    if (outside > 0)
        faults << QStringLiteral("%1 pixels of the margins outside the safe area are not the window's ground").arg(outside);
    else
        std::printf("ok: the margins outside the safe area %d,%d %dx%d are the window's ground\n", safe.x(), safe.y(),
                    safe.width(), safe.height());

    // The marks: with --drawn, the one slot lit yellow in both cells is the drawn one, framed thickly.
    int spot = -1;
    if (drawn) {
        for (int i = 0; i < players; ++i) {
            const QRect slot = toQt(a.slot(i));
            if (picture.pixelColor(slot.center()) == yellow || picture.pixelColor(slot.right() - spotWidth - 2, slot.bottom() - spotWidth - 2) == yellow)
                spot = spot == -1 ? i : -2;
        }
        if (spot < 0) {
            faults << QStringLiteral("not one number lit as drawn (%1)").arg(spot);
        } else {
            const QRect slot = toQt(a.slot(spot));
            bool framed = true;
            for (const QPoint& p : {slot.topLeft(), slot.topRight(), slot.bottomLeft(), slot.bottomRight(),
                                    slot.topLeft() + QPoint(spotWidth - 1, spotWidth - 1)})
                framed = framed && picture.pixelColor(p) == spotColour;
            framed = framed && picture.pixelColor(slot.topLeft() + QPoint(spotWidth + 1, spotWidth + 1)) != spotColour;
            if (framed)
                std::printf("ok: the drawn number %d framed, %d pixels thick\n", spot + 1, spotWidth);
            else
                faults << QStringLiteral("the drawn number %1 is not framed %2 pixels thick").arg(spot + 1).arg(spotWidth);
        }
    }

    int numbersSeen = 0;
    QStringList namesSeen;
    int lastNameAt = -1;
    int marked = 0;
    for (int i = 0; i < players; ++i) {
        const QRect slot = toQt(a.slot(i));
        const bool spotHere = i == spot;
        const bool confirmedHere = !spotHere && picture.pixelColor(slot.topLeft()) == yellow &&
                                   picture.pixelColor(slot.topRight()) == yellow;
        if (confirmedHere) {
            ++marked;
            lastNameAt = lastNameAt == -1 ? i : -2;
        }
        const int inset = spotHere ? spotWidth : confirmedHere ? confirmedWidth : 0;
        // The cells' inner pixels, away from the lines and inside a frame.
        const QRect number = toQt(a.number(i));
        const QRect numberInner = number.adjusted(inset, inset, 0, -inset);
        const QString caption = qt::text(layout::controlDesign(Lblnro(i)).caption).trimmed();
        const QRect ink = inkIn(picture, numberInner, groundOf(picture, number, true, inset));
        QRect whole;
        QString wrong = inkMismatch(ink, expectedInk(caption, letters, number, true, padding, numberInner, &whole));
        // Inside a frame, the letters keep a pixel from its left side.
        if (wrong.isEmpty() && inset > 0 && (!numberInner.contains(whole) || whole.left() <= numberInner.left()))
            wrong = QStringLiteral("its letters at %1,%2 %3x%4 touch the frame").arg(whole.x()).arg(whole.y())
                        .arg(whole.width()).arg(whole.height());
        if (wrong.isEmpty() && !inkReaches(picture, ink, numberText))
            wrong = QStringLiteral("its letters are not in the text's colour");
        if (wrong.isEmpty())
            ++numbersSeen;
        else
            faults << QStringLiteral("number %1 \"%2\": %3").arg(i + 1).arg(caption, wrong);

        const QRect name = toQt(a.name(i));
        const QRect nameInner = name.adjusted(0, inset, -inset, -inset);
        const QRect nameInk = inkIn(picture, nameInner, groundOf(picture, name, false, inset));
        if (nameInk.isEmpty())
            continue;
        // The committed name whose letters these are: of those whose outline the ink fits, the one whose shape
        // the ink matches best. Two names shortened to one cell's width have the same outline.
        QString which;
        double bestDifference = 2;
        for (const QString& n : names) {
            const AudienceBoard::Fitted shown = AudienceBoard::fitName(n, letters, name.width() - 2 * padding, a.smallestLetters);
            if (!inkMismatch(nameInk, expectedInk(shown.text, shown.font, name, false, padding, nameInner)).isEmpty() ||
                !inkReaches(picture, nameInk, nameText))
                continue;
            const double difference = shapeDifference(picture, nameInner, groundOf(picture, name, false, inset), shown.text,
                                                      shown.font, AudienceBoard::baseline(name, shown.font, shown.text, false, padding));
            if (difference < bestDifference) {
                bestDifference = difference;
                which = n;
            }
        }
        if (!which.isEmpty()) {
            const QString& n = which;
            const AudienceBoard::Fitted shown = AudienceBoard::fitName(n, letters, name.width() - 2 * padding, a.smallestLetters);
            QRect whole;
            expectedInk(shown.text, shown.font, name, false, padding, nameInner, &whole);
            // No letter cut: the whole outline of what is shown lies in the cell.
            if (!name.contains(whole))
                faults << QStringLiteral("\"%1\": its letters reach out of the name's cell").arg(shown.text);
            QString how;
            if (shown.text == n && shown.font.pixelSize() == letters.pixelSize())
                how = QStringLiteral("whole at the row's %1 pixels").arg(letters.pixelSize());
            else if (shown.text == n)
                how = QStringLiteral("whole at %1 pixels of the row's %2").arg(shown.font.pixelSize()).arg(letters.pixelSize());
            else if (shown.text.endsWith(QChar(0x2026)) && n.startsWith(shown.text.chopped(1)) &&
                     shown.font.pixelSize() == int(std::ceil(a.smallestLetters - 1e-9)))
                how = QStringLiteral("shortened to \"%1\" at the smallest %2 pixels").arg(shown.text).arg(shown.font.pixelSize());
            else
                faults << QStringLiteral("\"%1\" shown as \"%2\", neither whole nor shortened with \"…\" at the smallest size")
                              .arg(n, shown.text);
            if (!how.isEmpty())
                std::printf("ok: \"%s\" in the name cell of %d, %s\n", qPrintable(n), i + 1, qPrintable(how));
        }
        if (which.isEmpty())
            faults << QStringLiteral("name of %1: ink at %2,%3 %4x%5 that is none of the names committed")
                          .arg(i + 1).arg(nameInk.x()).arg(nameInk.y()).arg(nameInk.width()).arg(nameInk.height());
        else
            namesSeen << which;
        if (confirmedHere && !names.isEmpty() && which != names.last())
            faults << QStringLiteral("the name of %1, \"%2\", is marked, not the last committed").arg(i + 1).arg(which);
    }
    for (const QString& n : names)
        if (namesSeen.count(n) != 1)
            faults << QStringLiteral("the name \"%1\" is seen in %2 cells, not one").arg(n).arg(namesSeen.count(n));
    if (drawn && marked != 0)
        faults << QStringLiteral("%1 names marked as confirmed while a number is drawn").arg(marked);
    if (!drawn && !names.isEmpty()) {
        if (marked == 1 && lastNameAt >= 0)
            std::printf("ok: the name committed last marked, in the slot of %d\n", lastNameAt + 1);
        else
            faults << QStringLiteral("%1 names marked as the last committed, not one").arg(marked);
    }

    // The count above the board, as legible as 32 pixels on a 1080-line picture.
    const QString count = AudienceBoard::countText(names.size(), players);
    const QFont countFont = AudienceBoard::letters(a.countLetters);
    const QRect strip = toQt(a.countArea);
    const QFontMetricsF metrics(countFont);
    const QPointF baseline(strip.x() + (strip.width() - metrics.horizontalAdvance(count)) / 2,
                           AudienceBoard::baseline(strip, countFont, count, false, 0).y());
    const QRect countInk = inkIn(picture, strip, around);
    const QString countWrong = inkMismatch(countInk, outlineInk(count, countFont, baseline, strip, 1.0));
    const double legible = 32.0 * std::min(picture.width(), picture.height()) / 1080;
    if (!countWrong.isEmpty())
        faults << QStringLiteral("the count \"%1\": %2").arg(count, countWrong);
    else if (countFont.pixelSize() < legible)
        faults << QStringLiteral("the count's letters of %1 pixels, less than %2").arg(countFont.pixelSize()).arg(legible);
    else
        std::printf("ok: \"%s\" above the board in letters of %d pixels\n", qPrintable(count), countFont.pixelSize());

    if (numbersSeen == players)
        std::printf("ok: all %d numbers drawn in their cells\n", players);
    if (!names.isEmpty() && namesSeen.size() == names.size() && faults.isEmpty())
        std::printf("ok: the %lld names committed drawn, each in one name cell\n", static_cast<long long>(names.size()));
    for (const QString& f : faults)
        std::printf("FAIL: %s\n", qPrintable(f));
    return faults.isEmpty() ? 0 : 1;
}
