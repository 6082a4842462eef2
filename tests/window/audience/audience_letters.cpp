// Reads a picture of the real program's audience window, full screen, and finds in each cell the letters that
// belong there: every number in use in its cell, and each of the names committed in some name cell, where
// the letters' outlines put them. The cells are where the arrangement puts them for the picture's size; the
// fonts are the program's, set up as the program sets them up. One "ok: ..." or "FAIL: ..." line per check;
// exits 1 if any failed.
// Usage: audience_letters PICTURE PLAYERS [NAME...]    (on Qt's offscreen platform)

#include "window_checks.h"

#include "arrangement.h"
#include "placement.h"
#include "qt_design.h"
#include "shown_text.h"

#include <QFontMetricsF>
#include <QImage>

#include <cmath>
#include <cstdio>

using namespace tapsola;
using namespace tapsola::test;

namespace {

QRect toQt(const arrangement::Rect& r) { return {r.x, r.y, r.width, r.height}; }

// The ground of a cell: its colour at the corner away from its text, a number's bottom left and a name's
// bottom right.
QColor groundOf(const QImage& picture, const QRect& cell, bool number)
{
    return picture.pixelColor(number ? cell.left() + 1 : cell.right() - 1, cell.bottom() - 1);
}

// Where `text` should be seen in the cell, in `font`: at the cell's top, a number to its right edge and a
// name from its left; cut at the cell's edge.
QRect expectedInk(const QString& text, const QFont& font, const QRect& cell, bool number)
{
    const QFontMetricsF metrics(font);
    const double advance = metrics.horizontalAdvance(text);
    const QPointF baseline(number ? cell.x() + cell.width() - advance : cell.x(), cell.y() + metrics.ascent());
    return outlineInk(text, font, baseline, cell, 1.0) & cell;
}

} // namespace

int main(int argc, char* argv[])
{
    Application app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: audience_letters PICTURE PLAYERS [NAME...]\n");
        return 2;
    }
    const QImage picture = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    const int players = QByteArray(argv[2]).toInt();
    QStringList names;
    for (int k = 3; k < argc; ++k)
        names << QString::fromLocal8Bit(argv[k]);
    if (picture.isNull() || players < 2 || players > slotCount) {
        std::printf("FAIL: no picture in %s, or no count of players in \"%s\"\n", argv[1], argv[2]);
        return 1;
    }

    const arrangement::Arrangement a = arrangement::arrange(players, picture.width(), picture.height());
    Placement p;
    p.zoom = a.zoom();
    const QFont numberFont = p.font(layout::controlDesign(Lblnro(0)).font);
    const QFont nameFont = p.font(layout::controlDesign(Lblnimi(0)).font);
    const QColor numberText = qt::colour(layout::controlDesign(Lblnro(0)).textColour);
    const QColor nameText = qt::colour(layout::controlDesign(Lblnimi(0)).textColour);
    std::printf("%dx%d picture, %d players: %d columns of %.1f-pixel rows, letters of %d pixels\n", picture.width(),
                picture.height(), players, a.columns, a.rowHeight, QFontMetrics(numberFont).height());

    QStringList faults;
    int numbersSeen = 0;
    QStringList namesSeen;
    for (int i = 0; i < players; ++i) {
        // The cells' inner pixels, away from the lines.
        const QRect number = toQt(a.number(i));
        const QString caption = qt::text(layout::controlDesign(Lblnro(i)).caption);
        const QRect ink = inkIn(picture, number, groundOf(picture, number, true));
        QString wrong = inkMismatch(ink, expectedInk(caption, numberFont, number, true));
        if (wrong.isEmpty() && !inkReaches(picture, ink, numberText))
            wrong = QStringLiteral("its letters are not in the text's colour");
        if (wrong.isEmpty())
            ++numbersSeen;
        else
            faults << QStringLiteral("number %1 \"%2\": %3").arg(i + 1).arg(caption, wrong);

        const QRect name = toQt(a.name(i));
        const QRect nameInk = inkIn(picture, name, groundOf(picture, name, false));
        if (nameInk.isEmpty())
            continue;
        QString which;
        for (const QString& n : names) {
            const QString shown = shownText(n, nameFont, name.width());
            if (inkMismatch(nameInk, expectedInk(shown, nameFont, name, false)).isEmpty() &&
                inkReaches(picture, nameInk, nameText))
                which = n;
        }
        if (which.isEmpty())
            faults << QStringLiteral("name of %1: ink at %2,%3 %4x%5 that is none of the names committed")
                          .arg(i + 1).arg(nameInk.x()).arg(nameInk.y()).arg(nameInk.width()).arg(nameInk.height());
        else
            namesSeen << which;
    }
    for (const QString& n : names)
        if (namesSeen.count(n) != 1)
            faults << QStringLiteral("the name \"%1\" is seen in %2 cells, not one").arg(n).arg(namesSeen.count(n));

    if (numbersSeen == players)
        std::printf("ok: all %d numbers drawn in their cells\n", players);
    if (!names.isEmpty() && namesSeen.size() == names.size() && faults.isEmpty())
        std::printf("ok: the %lld names committed drawn, each in one name cell\n", static_cast<long long>(names.size()));
    for (const QString& f : faults)
        std::printf("FAIL: %s\n", qPrintable(f));
    return faults.isEmpty() ? 0 : 1;
}
