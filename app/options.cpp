#include "options.h"

#include "arguments.h"
#include "keys.h"
#include "zoom.h"

#include <QCommandLineParser>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace tapsola {

namespace {

// Must not return: readOptions() dereferences the parsed zoom right after the check that calls
// this, with no else branch.
[[noreturn]] void badUse(const QString& what)
{
    std::fprintf(stderr, "tapsola: %s (see tapsola --help)\n", qPrintable(what));
    std::exit(2);
}

QString text(std::string_view t) { return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())); }

// The window's keys from the table that F1's card shows, in English: a line per key under each group's title.
QString keysHelp()
{
    auto names = [](const keys::Key& k) {
        return k.names[1].empty() ? text(k.names[0]) : text(k.names[0]) + QStringLiteral(", ") + text(k.names[1]);
    };
    qsizetype width = 0;
    for (const keys::Group& g : keys::groups())
        for (const keys::Key& k : g.keys)
            width = std::max(width, names(k).size());
    QString help = QStringLiteral("Keys in the window (F1 shows them there, in Finnish):\n");
    for (const keys::Group& g : keys::groups()) {
        help += QStringLiteral("  ") + text(g.english) + QStringLiteral(":\n");
        for (const keys::Key& k : g.keys)
            help += QStringLiteral("    ") + names(k).leftJustified(width + 2) + text(k.english) + u'\n';
    }
    return help;
}

} // namespace

Options readOptions(int argc, char* argv[])
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tapsola draws the order of play for 2 to 100 players."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the program's version."));
    const QCommandLineOption zoom(
        QStringLiteral("zoom"),
        QStringLiteral("Starts at PERCENT of the design size, %1 to %2 (or the largest step below it that fits "
                       "the screen). Ctrl+Plus, Ctrl+Minus and Ctrl+0 change it while the program runs.")
            .arg(zoom::leastPercent)
            .arg(zoom::mostPercent),
        QStringLiteral("PERCENT"));
    const QCommandLineOption fullScreen(QStringLiteral("full-screen"),
                                        QStringLiteral("Starts in full screen; F11 or Escape leaves it."));
    const QCommandLineOption audience(
        QStringLiteral("audience"),
        QStringLiteral("Opens the audience view at start: the board alone, for the room, full screen on the largest "
                       "other screen (a projector), or beside the window where there is one screen. F5 opens and "
                       "closes it, Shift+F5 moves it to the next screen, F11 in it makes it full screen."));
    const QList<QCommandLineOption> ownOptions{help, version, zoom, fullScreen, audience};
    parser.addOptions(ownOptions);

    // Qt's own options stay in argv for QApplication; anything else that neither takes is a mistake, which
    // would otherwise pass unnoticed.
    std::vector<arguments::Own> own;
    for (const QCommandLineOption& o : ownOptions) {
        arguments::Own& names = own.emplace_back();
        for (const QString& n : o.names())
            names.names.push_back(n.toStdString());
        names.value = !o.valueName().isEmpty();
    }
    const std::vector<std::string> given(argv, argv + argc);
    const arguments::Sorted sorted = arguments::sortOut(given, own);
    QStringList ours;
    for (const std::string& a : sorted.ours)
        ours << QString::fromLocal8Bit(a);
    // The first wrong argument is the one named: ours ends where the problem was found, so a wrong value
    // among them came before it. Errors come before --help and --version.
    if (!parser.parse(ours))
        badUse(parser.errorText());
    Options options;
    if (parser.isSet(zoom)) {
        const QString value = parser.value(zoom);
        const std::optional<double> z = zoom::fromPercent(value.toLocal8Bit().constData());
        if (!z)
            badUse(QStringLiteral("--zoom takes a whole percentage from %1 to %2, not \"%3\"")
                       .arg(zoom::leastPercent)
                       .arg(zoom::mostPercent)
                       .arg(value));
        options.zoom = *z;
    }
    if (!sorted.problem.empty())
        badUse(QString::fromLocal8Bit(sorted.problem));

    if (parser.isSet(help)) {
        // Qt's own options are described in its documentation of QGuiApplication and QApplication.
        // Without an application object yet, Qt names the program by a placeholder.
        QString text = parser.helpText();
        text.replace(QStringLiteral("<executable_name>"), QStringLiteral("tapsola"));
        std::printf("%s\n%s\nQt's own options (-platform, -style, ...) work as well; any other argument is an "
                    "error.\n",
                    qPrintable(text), qPrintable(keysHelp()));
        std::exit(0);
    }
    if (parser.isSet(version)) {
        std::printf("tapsola %s\n", TAPSOLA_VERSION);
        std::exit(0);
    }
    options.fullScreen = parser.isSet(fullScreen);
    options.audience = parser.isSet(audience);
    return options;
}

} // namespace tapsola
