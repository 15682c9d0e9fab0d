/*
 * Implements the desktop side of FileIo: the signed-in register, log-on start, clipboard, text
 * encodings, the message tone and music. State that only some of these need sits in a
 * DesktopState, made on first use by desktopState() and owned by the FileIo. Music is also tracked
 * in a list shared by the whole process, so that any FileIo object can end a player another one
 * started. That list has no lock, so playing and stopping belong on one thread.
 */
#include "shell/fileio.h"

#include "shell/signedinregister.h"

#include "platform/autostart.h"
#include "platform/versionmark.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

// Kept out of the header, which only declares the name. As a child of its FileIo it is deleted
// with it, and so are the sound and the player, which are its own children.
struct FileIo::DesktopState : QObject
{
    explicit DesktopState(QObject *parent) : QObject(parent) {}
    // Child objects are deleted later, by the QObject base, so the player is still valid here. It
    // is killed first and given up to 3 seconds to end, so that music does not outlast its FileIo.
    ~DesktopState() override
    {
        if (player && player->state() != QProcess::NotRunning) {
            player->kill();
            player->waitForFinished(3000);
        }
    }

    SignedInRegister signedIn;
    QSoundEffect *sound = nullptr;
    QProcess *player = nullptr;
};

namespace {

// Players started by any FileIo object of this process.
QList<QPointer<QProcess>> &clientPlayers()
{
    // QPointer entries turn null when a player is destroyed along with its FileIo, so the list
    // never holds a dangling pointer.
    static QList<QPointer<QProcess>> players;
    return players;
}

void endClientPlayers()
{
    QList<QPointer<QProcess>> &players = clientPlayers();
    for (const QPointer<QProcess> &player : players) {
        if (player && player->state() != QProcess::NotRunning)
            player->close();
    }
    // Drops only the entries whose player is gone; stopped players stay listed, since their
    // process objects are used again.
    players.removeAll(QPointer<QProcess>());
}

} // namespace

FileIo::DesktopState *FileIo::desktopState()
{
    if (!m_desktop)
        m_desktop = new DesktopState(this);
    return m_desktop;
}

QString FileIo::registerKey()
{
    return SignedInRegister::key();
}

QString FileIo::registerRecordFolder()
{
    return SignedInRegister::folder();
}

SignedInRegister &FileIo::signedInRegister()
{
    // The reference is valid only as long as this FileIo.
    return desktopState()->signedIn;
}

void FileIo::exesavesharememory(QString struser)
{
    desktopState()->signedIn.store(struser);
}

void FileIo::exequitsharememory(QString struser)
{
    desktopState()->signedIn.remove(struser);
}

QString FileIo::exereadsharememory()
{
    return desktopState()->signedIn.read();
}

bool FileIo::findstrusersharememory(QString struser)
{
    return desktopState()->signedIn.find(struser);
}

QString FileIo::musicPlayerProgram()
{
    const QFileInfo beside(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/ffmpeg/ffplay"));
    // A folder can carry the executable bit too, hence the test for a file. A player beside the
    // program wins over one on the PATH.
    if (beside.isFile() && beside.isExecutable())
        return beside.absoluteFilePath();
    return QStandardPaths::findExecutable(QStringLiteral("ffplay"));
}

QString FileIo::autoRunName()
{
    return QStringLiteral("cn.lumora.Lumora");
}

QStringList FileIo::earlierAutoRunNames()
{
    return {QStringLiteral("KVT")};
}

bool FileIo::autoRunEnabled()
{
    return Platform::AutoStart::isEnabled(autoRunName(), earlierAutoRunNames());
}

void FileIo::moveEarlierAutoRun()
{
    const QString program = QCoreApplication::applicationFilePath();
    // A failure is only logged; the caller learns nothing of it.
    if (!Platform::AutoStart::moveEarlierEntry(autoRunName(), QStringLiteral("Lumora"), program,
                                               earlierAutoRunNames()))
        qDebug() << "写入注册表失败\n:" << Platform::AutoStart::entryPath(autoRunName());
}

void FileIo::autoRun(bool _bReg)
{
    const QString name = autoRunName();
    const QString command = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    if (_bReg) {
        qDebug() << "写入注册表\n:" << name << command;
        if (!Platform::AutoStart::enable(name, QStringLiteral("Lumora"),
                                         QCoreApplication::applicationFilePath(),
                                         earlierAutoRunNames()))
            qDebug() << "写入注册表失败\n:" << Platform::AutoStart::entryPath(name);
    } else {
        if (!Platform::AutoStart::disable(name, earlierAutoRunNames()))
            qDebug() << "打开注册表失败\n:" << Platform::AutoStart::entryPath(name);
        qDebug() << "移除注册表\n:移除" << name << command;
    }
}

void FileIo::setVersion(QString versionNum)
{
    if (!Platform::VersionMark::store(tr("kvt"), versionNum))
        qDebug() << "fileio: version mark not written:" << Platform::VersionMark::filePath();
}

void FileIo::getClipboard()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    const QString text = QGuiApplication::clipboard()->text();
    Q_UNUSED(text)
}

void FileIo::setClipboard(QString str)
{
    // A program running with only a QCoreApplication has no clipboard, so the call does nothing
    // there.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    QGuiApplication::clipboard()->setText(str);
}

QString FileIo::tobase64string(QString password)
{
    return QString::fromLatin1(password.toUtf8().toBase64());
}

QString FileIo::stringfrombase64(QString filepassword)
{
    QByteArray bytes = QByteArray::fromBase64(filepassword.toUtf8());
    // The text ends at the first zero byte: "YQBi" decodes to the bytes 61 00 62 and gives "a".
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromUtf8(bytes);
}

namespace {

// Value of one hexadecimal digit in either case ('7' gives 7, 'c' gives 12), or -1 for any other
// character.
int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

QString FileIo::percentEncoding2ByteArray(QString strInput)
{
    // Bytes are gathered first and decoded together at the end, because one character may span
    // several escapes: %E4%BD%A0 is a single character.
    QByteArray bytes;
    const int length = strInput.size();
    int i = 0;
    while (i < length) {
        const QChar c = strInput.at(i);
        // A percent sign with fewer than two characters after it is copied as it stands, so "5%"
        // stays "5%".
        if (c == QLatin1Char('%') && i + 2 < length) {
            const int high = hexValue(strInput.at(i + 1));
            const int low = hexValue(strInput.at(i + 2));
            // %41 gives 4 * 16 + 1 = 65, the letter A. A bad pair gives a zero byte, which ends
            // the result there: "a%zzb" becomes "a".
            bytes.append(high < 0 || low < 0 ? '\0' : static_cast<char>(high * 16 + low));
            i += 3;
            continue;
        }
        // A surrogate pair is one character.
        const int units =
            c.isHighSurrogate() && i + 1 < length && strInput.at(i + 1).isLowSurrogate() ? 2 : 1;
        bytes.append(strInput.mid(i, units).toUtf8());
        i += units;
    }
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromUtf8(bytes);
}

QString FileIo::utf8fu(QString str)
{
    const int zero = str.indexOf(QChar(0));
    if (zero >= 0)
        str.truncate(zero);
    // The round trip leaves valid text unchanged; a lone surrogate does not survive it.
    return QString::fromUtf8(str.toUtf8());
}

void FileIo::warningtone()
{
    DesktopState *d = desktopState();
    // The effect is kept because play() returns before the sound is over; a local object would be
    // destroyed and cut it off.
    if (!d->sound)
        d->sound = new QSoundEffect(d);
    d->sound->setSource(QUrl::fromLocalFile(QCoreApplication::applicationDirPath() +
                                            QStringLiteral("/mysound/msg.wav")));
    d->sound->setVolume(1.0);
    d->sound->play();
}

void FileIo::playmusic(QString filename)
{
    // Also ends music started through other FileIo objects, so one player runs at a time in this
    // process.
    endClientPlayers();
    DesktopState *d = desktopState();
    if (!d->player) {
        d->player = new QProcess(d);
        // Nobody reads the player's chatter; kept, it would pile up for as long as it plays.
        d->player->setStandardOutputFile(QProcess::nullDevice());
        d->player->setStandardErrorFile(QProcess::nullDevice());
    }
    // A QProcess cannot be started again while it is still running.
    d->player->close();
    qDebug() << tr("-------------start ffplay -----------");
    const QString program = musicPlayerProgram();
    if (program.isEmpty()) {
        qDebug() << "fileio: no ffplay beside the program nor on the PATH";
        return;
    }
    d->player->start(program,
                     {QStringLiteral("-i"), QStringLiteral("-autoexit"), QStringLiteral("-vn"),
                      QStringLiteral("-nodisp"), filename},
                     QIODevice::ReadWrite);
    // The same process object is used for every later start, so it is listed once.
    if (!clientPlayers().contains(d->player))
        clientPlayers().append(d->player);
}

void FileIo::stopmusic()
{
    endClientPlayers();
    // Looks at m_desktop directly, so that stopping does not create the state just to find no
    // player.
    if (m_desktop && m_desktop->player)
        m_desktop->player->close();
}

QString FileIo::getCurrTime()
{
    // Seconds since 1970 as decimal text, whereas getCurrTimestr gives the local time of day.
    return QString::number(QDateTime::currentSecsSinceEpoch());
}

QString FileIo::getCurrTimestr()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

void FileIo::setwindowAcceptDrops(QWidget *parent)
{
    if (parent)
        parent->setAcceptDrops(true);
}

void FileIo::WriteLogString(QString strlog)
{
    Q_UNUSED(strlog)
}

void FileIo::WriteLogint(short intlog)
{
    Q_UNUSED(intlog)
}

void FileIo::setInit() {}
