/*
 * Serves reads from parsed copies of the INI files and writes a value as a small section of its
 * own. value() and setValue() both go through current(), which parses a file again when its stamp
 * differs from the one in g_files. setValue() takes g_mutex first and the file's lock second; it
 * then either appends and updates the parsed copy by hand, or leaves the write to QSettings and
 * drops the copy.
 */
#include "shell/recordstore.h"

#include "platform/filestamp.h"
#include "shell/recordlock.h"

#include <QFile>
#include <QHash>
#include <QLockFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QSettings>

namespace {

struct ParsedFile
{
    // The file state that the values belong to; a default-made stamp has current() parse the file
    // again.
    Platform::FileStamp stamp;
    QHash<QString, QString> values; // "group/key" -> value
    int sections = 0;               // section headers in the file
    int groups = 0;                 // distinct groups among them
};

// Guards g_files and stays held during the file access, so the threads of this process read and
// write one at a time.
QMutex g_mutex;
QHash<QString, ParsedFile> g_files;

QString fullKey(const QString &strGroup, const QString &strKey)
{
    // Normalising after the join also collapses slashes where group and key meet: group "a" and
    // key "/b/" give "a/b".
    return RecordStore::normalizedKey(strGroup + QLatin1Char('/') + strKey);
}

int countSections(const QByteArray &content)
{
    // A header counts only as the first byte of the file or right after a newline, so a "[" inside
    // a value is not taken for one.
    int count = content.startsWith('[') ? 1 : 0;
    for (int at = content.indexOf("\n["); at >= 0; at = content.indexOf("\n[", at + 2))
        ++count;
    return count;
}

// Brings the parsed copy up to date with the file; the caller holds g_mutex.
ParsedFile &current(const QString &strFile)
{
    // The reference points into the hash, so callers must be done with it before g_files gains or
    // loses an entry.
    ParsedFile &parsed = g_files[strFile];
    const Platform::FileStamp before = Platform::fileStamp(strFile);
    if (before == parsed.stamp && before.exists)
        return parsed;
    parsed = ParsedFile();
    // A missing file leaves an empty copy, and its stamp without exists is what makes setValue()
    // let QSettings create the file.
    if (!before.exists) {
        parsed.stamp = before;
        return parsed;
    }
    QFile file(strFile);
    // QSettings merges sections of the same name, so repeated headers can be counted only in the
    // raw bytes.
    if (file.open(QIODevice::ReadOnly))
        parsed.sections = countSections(file.readAll());
    QSettings settings(strFile, QSettings::IniFormat);
    QSet<QString> groups;
    for (const QString &key : settings.allKeys()) {
        parsed.values.insert(key, settings.value(key).toString());
        groups.insert(key.section(QLatin1Char('/'), 0, 0));
    }
    parsed.groups = groups.size();
    // A file that changed while it was read is parsed again next time.
    const Platform::FileStamp after = Platform::fileStamp(strFile);
    parsed.stamp = after == before ? before : Platform::FileStamp();
    return parsed;
}

void appendHex(QByteArray &out, uint ch)
{
    out += "\\x";
    out += QByteArray::number(ch, 16);
}

} // namespace

namespace RecordStore {

// "/a//b/" becomes "a/b". A key made only of slashes becomes empty, which setValue() refuses.
QString normalizedKey(const QString &strKey)
{
    QString out;
    out.reserve(strKey.size());
    for (const QChar c : strKey) {
        if (c == QLatin1Char('/') && (out.isEmpty() || out.endsWith(QLatin1Char('/'))))
            continue;
        out += c;
    }
    // The loop lets no two slashes follow each other, so one chop is enough.
    if (out.endsWith(QLatin1Char('/')))
        out.chop(1);
    return out;
}

// "a b/中" becomes a%20b\%U4E2D: the slash turns into a backslash, other characters up to 0xFF into
// two hex digits and higher ones into four.
QByteArray escapedKey(const QString &strKey)
{
    QByteArray out;
    out.reserve(strKey.size() * 3 / 2);
    for (const QChar c : strKey) {
        const uint ch = c.unicode();
        if (ch == '/') {
            out += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                   (ch >= '0' && ch <= '9') || ch == '_' || ch == '-' || ch == '.') {
            out += char(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += QByteArray::number(ch, 16).rightJustified(2, '0').toUpper();
        } else {
            out += "%U";
            out += QByteArray::number(ch, 16).rightJustified(4, '0').toUpper();
        }
    }
    return out;
}

QByteArray escapedValue(const QString &strValue)
{
    // Texts holding a NUL, or starting with "@", are marked so they do not read as a
    // typed value.
    QString text = strValue;
    // "@home" is stored as "@@home".
    if (text.contains(QChar::Null))
        text = QStringLiteral("@String(") + text + QLatin1Char(')');
    else if (text.startsWith(QLatin1Char('@')))
        text.prepend(QLatin1Char('@'));
    QByteArray out;
    out.reserve(text.size() * 3 / 2);
    bool needsQuotes = false;
    // A reader would take a hex digit right after a \x escape as part of it, so that digit is
    // escaped as well. The flag stays set through a run of digits: "é12" becomes \xe9\x31\x32.
    bool escapeNextIfDigit = false;
    for (const QChar c : text) {
        const uint ch = c.unicode();
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        if (escapeNextIfDigit &&
            ((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'))) {
            appendHex(out, ch);
            continue;
        }
        escapeNextIfDigit = false;
        switch (ch) {
        case '\0':
            out += "\\0";
            escapeNextIfDigit = true;
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += char(ch);
            break;
        default:
            if (ch <= 0x1F || ch >= 0x7F) {
                appendHex(out, ch);
                escapeNextIfDigit = true;
            } else {
                out += char(ch);
            }
        }
    }
    // Without quotes a comma would read back as a list, a semicolon as the start of a comment, and
    // outer spaces would be trimmed.
    if (needsQuotes || (!out.isEmpty() && (out.startsWith(' ') || out.endsWith(' ')))) {
        out.prepend('"');
        out += '"';
    }
    return out;
}

} // namespace RecordStore

namespace {

// One section holding one value, in the INI text QSettings writes and reads.
QByteArray sectionText(const QString &strGroup, const QString &strKey, const QString &strValue)
{
    // Each write carries its own header, so it can be appended whatever section the file ends in.
    return "[" + RecordStore::escapedKey(strGroup) + "]\n" +
           RecordStore::escapedKey(RecordStore::normalizedKey(strKey)) + "=" +
           RecordStore::escapedValue(strValue) + "\n";
}

void writeThroughSettings(const QString &strFile, const QString &strGroup, const QString &strKey,
                          const QString &strValue)
{
    QSettings settings(strFile, QSettings::IniFormat);
    settings.beginGroup(strGroup);
    settings.setValue(strKey, strValue);
    settings.endGroup();
    settings.sync();
}

} // namespace

namespace RecordStore {

QString value(const QString &strFile, const QString &strGroup, const QString &strKey)
{
    QMutexLocker locker(&g_mutex);
    return current(strFile).values.value(fullKey(strGroup, strKey));
}

void setValue(const QString &strFile, const QString &strGroup, const QString &strKey,
              const QString &strValue)
{
    if (normalizedKey(strKey).isEmpty())
        return;
    const QByteArray text = sectionText(strGroup, strKey, strValue);
    QMutexLocker locker(&g_mutex);
    bool compact = false;
    {
        // The enclosing block releases this lock before QSettings takes the same lock file below.
        QLockFile lock(strFile + QStringLiteral(".lock"));
        if (!RecordLock::acquire(lock))
            return;
        // Brought up to date under the lock, so no other writer that takes it can change the file
        // between this check and the append.
        ParsedFile &parsed = current(strFile);
        // The difference counts the repeated headers. With 100 records in 3 groups the limit is
        // 256, so a file of more than 259 sections is rewritten; with 1000 records it takes more
        // than 1003.
        if (!parsed.stamp.exists || text.isEmpty() ||
            parsed.sections - parsed.groups > qMax(256, parsed.values.size())) {
            compact = true;
        } else {
            QFile file(strFile);
            // Reading is needed for the look at the last byte; Append sends the write to the end
            // wherever seek() left the position.
            if (!file.open(QIODevice::ReadWrite | QIODevice::Append))
                return;
            QByteArray out = text;
            if (file.size() > 0) {
                file.seek(file.size() - 1);
                // A last line without its newline would otherwise swallow the new header.
                if (file.read(1) != "\n")
                    out.prepend('\n');
            }
            const bool written = file.write(out) == out.size();
            file.close();
            if (!written) {
                // Part of the text may have reached the file, so the copy no longer counts as
                // current.
                parsed.stamp = Platform::FileStamp();
                return;
            }
            // The copy follows the append by hand and takes the new stamp under the lock, which
            // spares the next read a full parse.
            parsed.values.insert(fullKey(strGroup, strKey), strValue);
            parsed.sections += countSections(text);
            parsed.stamp = Platform::fileStamp(strFile);
        }
    }
    if (compact) {
        // A new file, or one with many superseded sections: QSettings (taking its own lock,
        // which it would wait for without end) writes it out whole. The lock was free, or
        // cleared of an ended holder, a moment ago.
        writeThroughSettings(strFile, strGroup, strKey, strValue);
        // QSettings rewrote the file after the lock was released, so the next access parses it
        // afresh.
        g_files.remove(strFile);
    }
}

} // namespace RecordStore
