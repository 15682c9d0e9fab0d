#include "platform/autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace Platform {
namespace AutoStart {

namespace {

const QString kMainGroup = QStringLiteral("[Desktop Entry]");
const QByteArray kEnabledKey = "X-GNOME-Autostart-enabled";

// The escapes of a desktop entry string value.
QString unescapeValue(const QString &value)
{
    QString out;
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 >= value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        if (next == QLatin1Char('s'))
            out += QLatin1Char(' ');
        else if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (next == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else
            out += next;
    }
    return out;
}

// Empty for a line without an equals sign, so blank lines match no named key.
QByteArray keyOf(const QByteArray &line)
{
    const int equals = line.indexOf('=');
    return equals < 0 ? QByteArray() : line.left(equals).trimmed();
}

bool isGroupHeader(const QByteArray &line)
{
    return line.startsWith('[');
}

bool writeEntry(const QString &path, const QByteArray &content)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The result is not looked at here because commit fails after a failed write and then leaves
    // the old entry in place.
    file.write(content);
    return file.commit();
}

bool removeEntry(const QString &path)
{
    const QFileInfo info(path);
    // exists follows links, so a link to a missing target needs the second test to be removed too.
    if (!info.exists() && !info.isSymLink())
        return true;
    return QFile::remove(path);
}

} // namespace

QString entryPath(const QString &id)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/") + id + QStringLiteral(".desktop");
}

QString execLine(const QString &program)
{
    // Quoted argument rules of the Exec key, then the escapes of a desktop entry string.
    QString quoted;
    for (const QChar c : program) {
        // Inside the quotes these four characters need a backslash, and a percent sign is doubled
        // because a single one starts a field code.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    // This layer comes second, so the backslashes just added are doubled as well: /opt/a$b becomes
    // /opt/a\$b and then /opt/a\\$b.
    QString escaped;
    for (const QChar c : quoted) {
        if (c == QLatin1Char('\\'))
            escaped += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            escaped += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            escaped += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            escaped += QStringLiteral("\\r");
        else
            escaped += c;
    }
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString execWord(const QString &exec)
{
    // The string escapes were applied last when written, so they come off first; the quoting is
    // undone on what remains.
    const QString line = unescapeValue(exec).trimmed();
    QString word;
    if (line.startsWith(QLatin1Char('"'))) {
        for (int i = 1; i < line.size(); ++i) {
            const QChar c = line.at(i);
            if (c == QLatin1Char('"'))
                break;
            if (c == QLatin1Char('\\') && i + 1 < line.size())
                word += line.at(++i);
            else if (c == QLatin1Char('%') && i + 1 < line.size() &&
                     line.at(i + 1) == QLatin1Char('%'))
                word += line.at(++i);
            else
                word += c;
        }
        return word;
    }
    for (const QChar c : line) {
        if (c.isSpace())
            break;
        word += c;
    }
    return word;
}

QString entryValue(const QByteArray &entry, const QString &key)
{
    bool inMain = false;
    const QByteArray wanted = key.toUtf8();
    for (const QByteArray &raw : entry.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (isGroupHeader(line)) {
            // Another group's header ends the main group, so the Exec of a desktop action is not
            // mistaken for the program's own.
            inMain = line == kMainGroup.toUtf8();
            continue;
        }
        if (inMain && keyOf(line) == wanted)
            return QString::fromUtf8(line.mid(line.indexOf('=') + 1).trimmed());
    }
    return QString();
}

QString installedEntry(const QString &id, const QString &program)
{
    // Links are resolved on both sides of the later comparison; the result is empty for a program
    // file that does not exist.
    const QString self = QFileInfo(program).canonicalFilePath();
    if (self.isEmpty())
        return QString();
    const QStringList candidates = QStandardPaths::locateAll(QStandardPaths::ApplicationsLocation,
                                                             id + QStringLiteral(".desktop"));
    // The first one found is the one the desktop uses; it counts only when it runs us.
    if (candidates.isEmpty())
        return QString();
    const QString path = candidates.first();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray entry = file.readAll();
    QString word = execWord(entryValue(entry, QStringLiteral("Exec")));
    if (word.isEmpty())
        return QString();
    if (!word.contains(QLatin1Char('/')))
        word = QStandardPaths::findExecutable(word);
    if (word.isEmpty() || QFileInfo(word).canonicalFilePath() != self)
        return QString();
    return path;
}

// A TryExec value: the path as a desktop entry string.
static QByteArray tryExecValue(const QString &program)
{
    QString escaped = program;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return escaped.toUtf8();
}

QByteArray autostartCopy(const QByteArray &installed)
{
    QByteArray out;
    bool inMain = false;
    bool added = false;
    // Without TryExec, session managers try a removed program at every log-on; the copy
    // outlives the package when the package is purged.
    const QString program = execWord(entryValue(installed, QStringLiteral("Exec")));
    const bool tryExec = !entryValue(installed, QStringLiteral("TryExec")).isEmpty();
    const auto addEnabled = [&out, &added, &program, tryExec]() {
        if (added)
            return;
        // The keys go after the group's last line, before the blank lines that end it.
        int end = out.size();
        while (end >= 2 && out.at(end - 1) == '\n' && out.at(end - 2) == '\n')
            --end;
        QByteArray keys = kEnabledKey + "=true\n";
        if (!tryExec && !program.isEmpty())
            keys.prepend("TryExec=" + tryExecValue(program) + '\n');
        out.insert(end, keys);
        added = true;
    };
    QList<QByteArray> lines = installed.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QByteArray &line : lines) {
        const QByteArray trimmed = line.trimmed();
        if (isGroupHeader(trimmed)) {
            if (inMain)
                addEnabled();
            inMain = trimmed == kMainGroup.toUtf8();
        } else if (inMain) {
            const QByteArray key = keyOf(trimmed);
            // The copy decides these two itself: a hidden autostart entry does not run.
            if (key == kEnabledKey || key == "Hidden")
                continue;
        }
        out += line + '\n';
    }
    if (inMain)
        addEnabled();
    return out;
}

QByteArray generatedEntry(const QString &displayName, const QString &program)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Exec=%2\n"
                          "TryExec=%3\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(displayName, execLine(program), QString::fromUtf8(tryExecValue(program)))
        .toUtf8();
}

bool enable(const QString &id, const QString &displayName, const QString &program,
            const QStringList &earlierIds)
{
    QByteArray content;
    const QString installed = installedEntry(id, program);
    if (!installed.isEmpty()) {
        QFile file(installed);
        if (file.open(QIODevice::ReadOnly))
            content = autostartCopy(file.readAll());
    }
    if (content.isEmpty())
        content = generatedEntry(displayName, program);
    // Writing comes before removing, so a failed write leaves the earlier entries untouched.
    if (!writeEntry(entryPath(id), content))
        return false;
    bool removed = true;
    for (const QString &earlier : earlierIds) {
        // An earlier name equal to id would delete the entry just written. The removal stands
        // before && so that it runs even after another one has failed.
        if (earlier != id)
            removed = removeEntry(entryPath(earlier)) && removed;
    }
    return removed;
}

bool disable(const QString &id, const QStringList &earlierIds)
{
    bool removed = removeEntry(entryPath(id));
    for (const QString &earlier : earlierIds)
        removed = removeEntry(entryPath(earlier)) && removed;
    return removed;
}

bool isEnabled(const QString &id, const QStringList &earlierIds)
{
    if (QFileInfo::exists(entryPath(id)))
        return true;
    for (const QString &earlier : earlierIds) {
        if (QFileInfo::exists(entryPath(earlier)))
            return true;
    }
    return false;
}

bool moveEarlierEntry(const QString &id, const QString &displayName, const QString &program,
                      const QStringList &earlierIds)
{
    for (const QString &earlier : earlierIds) {
        // One hit is enough, since enable removes the entries of all the earlier names; without a
        // hit autostart stays as it was.
        if (earlier != id && QFileInfo::exists(entryPath(earlier)))
            return enable(id, displayName, program, earlierIds);
    }
    return true;
}

} // namespace AutoStart
} // namespace Platform
