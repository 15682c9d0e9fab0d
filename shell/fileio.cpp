#include "shell/fileio.h"

#include "platform/stagedfile.h"
#include "shell/datawrite.h"
#include "shell/dialogs.h"
#include "shell/recordstore.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>

namespace {

// Copies a seed into the data folder as every write there goes (DataWrite): the settings
// file is never written through a link.
bool seedCopy(const QString &strFrom, const QString &strTo)
{
    QFile from(strFrom);
    QString error;
    if (!from.open(QIODevice::ReadOnly))
        return false;
    if (DataWrite::replaceFile(strTo, from.readAll(), &error))
        return true;
    qDebug() << "恢复配置文件失败" << strTo << error;
    return false;
}

} // namespace

FileIo::FileIo(QObject *parent) : QObject(parent) {}

FileIo::~FileIo() = default;

QString FileIo::documentsLocation()
{
    // Finding it reads the user's folder list from disk; every settings read needs it, so
    // it is kept while the home and configuration folders stay the same.
    static QMutex mutex;
    static QByteArray keptFor;
    static QString kept;
    const QByteArray key = qgetenv("HOME") + '\n' + qgetenv("XDG_CONFIG_HOME");
    QMutexLocker locker(&mutex);
    if (kept.isEmpty() || key != keptFor) {
        const QStringList locations =
            QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
        kept = locations.isEmpty() ? QDir::homePath() : locations.first();
        keptFor = key;
    }
    return kept;
}

QString FileIo::dataFolder()
{
    return documentsLocation() + QStringLiteral("/lumora_kvt");
}

QString FileIo::settingsFilePath()
{
    return dataFolder() + QStringLiteral("/setting.ini");
}

QString FileIo::fileRoot()
{
    // readIniFile() is not static, but a temporary object is enough because it takes everything
    // from the file.
    FileIo io;
    const QString savePath =
        io.readIniFile(QStringLiteral("openfiledialog"), QStringLiteral("savepath"));
    return savePath.isEmpty() ? documentsLocation() : savePath;
}

namespace {

QString g_adminDefaults;

// Whether an INI file holds any setting; the packaged one holds only comments.
bool holdsSettings(const QString &path)
{
    return !QSettings(path, QSettings::IniFormat).allKeys().isEmpty();
}

} // namespace

QString FileIo::adminDefaultsPath()
{
    return g_adminDefaults.isEmpty() ? QStringLiteral("/etc/lumora/setting.ini") : g_adminDefaults;
}

void FileIo::setAdminDefaultsPath(const QString &path)
{
    g_adminDefaults = path;
}

void FileIo::initDataFolder()
{
    // A new account on Linux may have no documents folder yet; without it the seeding
    // copies below would fail and the first log lines would be lost.
    QDir dir;
    if (!dir.exists(dataFolder()))
        dir.mkpath(dataFolder());

    const QString userFile = settingsFilePath();
    // The file in /etc, unless it is the package's untouched one and an older installation
    // left the administrator's settings beside the program.
    const QString besideFile = QCoreApplication::applicationDirPath() + "/setting.ini";
    QString defaultFile = adminDefaultsPath();
    if (!QFile::exists(defaultFile) ||
        (!holdsSettings(defaultFile) && QFile::exists(besideFile) && holdsSettings(besideFile)))
        defaultFile = besideFile;
    const QString olderFile = documentsLocation() + "/setting.ini";

    // Any entry counts, a link included: a seed never replaces it.
    const auto present = [&userFile] { return Platform::StagedFile::entryExists(userFile); };
    if (present())
        return;
    if (QFile::exists(defaultFile) && !present()) {
        if (!seedCopy(defaultFile, userFile))
            Dialogs::about(nullptr, QStringLiteral("错误提示"),
                           QStringLiteral("恢复原有配置失败1，请重新设置网络环境"));
    }
    if (QFile::exists(olderFile) && !present()) {
        if (!seedCopy(olderFile, userFile))
            Dialogs::about(nullptr, QStringLiteral("错误提示"),
                           QStringLiteral("恢复原有配置失败2，请重新设置网络环境"));
    }
}

QString FileIo::readIniFile(QString strGroup, QString strKey)
{
    // One parsed copy for the whole process, parsed again only when the file's stamp
    // changes (a write of this process or of another); a value still waiting for the file's
    // lock is the one in force.
    return RecordStore::value(settingsFilePath(), strGroup, strKey);
}

void FileIo::writeIniFile(QString strGroup, QString strKey, QString strValue)
{
    // Not through QSettings on the file itself: its lock waits up to 30 s for another
    // client's, and it writes through a link at the file's name.
    RecordStore::setValue(settingsFilePath(), strGroup, strKey, strValue,
                          RecordStore::Mode::Rewrite);
}
