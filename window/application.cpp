#include "application.h"

#include <QApplication>
#include <QFontInfo>
#include <QHash>
#include <QIcon>
#include <QLoggingCategory>
#include <QPainterPath>
#include <QStyleFactory>

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// Resources of a static library are only linked in when something names them; outside any namespace.
static void initResources() { Q_INIT_RESOURCE(tapsola); }

namespace tapsola {

namespace {

// The title bar and the task switcher draw at most 64 pixels, 32 points on a doubled screen; docks and
// menus take the larger sizes from the installed icon theme. QIcon decodes every file at once, so the
// larger sizes would only slow the start.
QIcon programIcon()
{
    initResources();
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/tapsola.png").arg(size), QSize(size, size));
    return icon;
}

// Application-wide look: the Fusion style (it fills coloured button faces from the palette on every
// platform) and the program's icon, which every window then carries.
void setUpApplication()
{
    initResources();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setApplicationName(QStringLiteral("Tapsola"));
    // The menu entry's name: Wayland compositors match the window to it by this application id.
    QGuiApplication::setDesktopFileName(QStringLiteral(TAPSOLA_APP_ID));
    QApplication::setWindowIcon(programIcon());
    // Qt 6.8's Wayland text input warns when the compositor's word that the keyboard has left a window comes
    // after Qt has destroyed that window's surface, as Qt does when it hides a window that has the keyboard
    // (the audience view closed, or moved by Shift+F5, on GNOME): a race within Qt, with nothing to mend.
    // QT_LOGGING_RULES still shows it.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.wayland.textinput.warning=false"));
}

// Whether a face that is there draws its letters from outlines. One that holds only bitmaps of a few sizes
// (Wine's "MS Sans Serif": its letters are bitmaps of 13, 16 and 20 pixels, though the font database calls it
// scalable) draws the zoom's and the room's large letters as nothing or as smudges; the scalable faces after
// it then serve at every size. A face that is not there is kept: the next ones stand in for it.
bool hasOutlines(const QString& face)
{
    static QHash<QString, bool> known;
    if (const auto it = known.constFind(face); it != known.constEnd())
        return *it;
    QFont font(face);
    font.setPixelSize(100);
    bool outlines = true;
    if (QFontInfo(font).family().compare(face, Qt::CaseInsensitive) == 0) {
        QPainterPath path;
        path.addText(0, 0, font, QStringLiteral("1"));
        outlines = !path.isEmpty();
    }
    known.insert(face, outlines);
    return outlines;
}

} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) { setUpApplication(); }

int Application::finish(int status)
{
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return status;
    std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    // The leak check that the process's normal end would run; what is still in place is not a leak.
    __lsan_do_leak_check();
#endif
    std::_Exit(status);
}

QFont designFont(const layout::FontDesign& design)
{
    QFont font;
    // Liberation Sans has Arial's metrics and is close enough to MS Sans Serif; DejaVu Sans, the usual
    // fontconfig answer for a missing face, is too wide for several captions.
    QStringList families{QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("Helvetica"),
                         QStringLiteral("Nimbus Sans")};
    const QString face = QString::fromUtf8(design.face.data(), static_cast<qsizetype>(design.face.size()));
    if (hasOutlines(face))
        families.prepend(face);
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(design.points);
    font.setWeight(static_cast<QFont::Weight>(design.weight));
    font.setItalic(design.italic);
    return font;
}

} // namespace tapsola
