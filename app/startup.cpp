#include "startup.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace tapsola {

namespace {

// A message held back while the platform opens. The context's strings are Qt's literals and category names,
// which live as long as the program.
struct HeldMessage {
    QtMsgType type;
    const char* file;
    int line;
    const char* function;
    const char* category;
    QString text;
};

// The platform may log from its own threads (Wayland's event thread) while the application is built.
std::mutex heldLock;
std::vector<HeldMessage> held;

// The keys of the platform plugins that Qt would look in, read from their metadata without loading them.
QStringList platformPlugins()
{
    QStringList folders = qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    folders.append(QLibraryInfo::path(QLibraryInfo::PluginsPath));
    QStringList keys;
    for (const QString& folder : folders) {
        const QDir platforms(folder + QStringLiteral("/platforms"));
        for (const QString& file : platforms.entryList(QDir::Files)) {
            const QPluginLoader plugin(platforms.filePath(file));
            const QJsonArray pluginKeys = plugin.metaData().value(QStringLiteral("MetaData")).toObject()
                                              .value(QStringLiteral("Keys")).toArray();
            for (const auto& key : pluginKeys)
                if (!keys.contains(key.toString()))
                    keys.append(key.toString());
        }
    }
    keys.sort();
    return keys;
}

// What is missing and what to do, in one line.
QString startupProblem()
{
    const QStringList have = platformPlugins();
    const QString available = have.isEmpty() ? QStringLiteral("none found")
                                             : have.join(QStringLiteral(", "));
    // QT_QPA_PLATFORM is one name or a list tried in turn ("wayland;xcb"), each perhaps with options.
    QStringList unknown;
    for (const QString& entry : qEnvironmentVariable("QT_QPA_PLATFORM").split(u';', Qt::SkipEmptyParts)) {
        const QString name = entry.section(u':', 0, 0);
        if (!have.contains(name))
            unknown.append(name);
    }
    if (!unknown.isEmpty())
        return QStringLiteral("QT_QPA_PLATFORM names a platform that this build does not have (%1); unset it "
                              "or name one of: %2")
            .arg(unknown.join(QStringLiteral(", ")), available);
    const QString x11 = qEnvironmentVariable("DISPLAY");
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (x11.isEmpty() && wayland.isEmpty())
        return QStringLiteral("there is no display to open the window on; start Tapsola from a desktop session, "
                              "where DISPLAY or WAYLAND_DISPLAY is set (platforms of this build: %1)")
            .arg(available);
    return QStringLiteral("the display could not be opened (DISPLAY=%1, WAYLAND_DISPLAY=%2): is that desktop "
                          "session still running? (platforms of this build: %3)")
        .arg(x11, wayland, available);
}

void guardedHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtFatalMsg) {
        const std::lock_guard lock(heldLock);
        held.push_back({type, context.file, context.line, context.function, context.category, text});
        return;
    }
    std::fprintf(stderr, "tapsola: cannot start: %s\n", qUtf8Printable(startupProblem()));
    std::fflush(stderr);
    // Not exit(): Qt is half-way through building the application, and nothing is there to save.
    std::_Exit(1);
}

} // namespace

void guardStartup()
{
    qInstallMessageHandler(guardedHandler);
}

void startupDone()
{
    qInstallMessageHandler(nullptr);
    std::vector<HeldMessage> messages;
    {
        const std::lock_guard lock(heldLock);
        messages.swap(held);
    }
    for (const HeldMessage& m : messages)
        qt_message_output(m.type, QMessageLogContext(m.file, m.line, m.function, m.category), m.text);
}

} // namespace tapsola
