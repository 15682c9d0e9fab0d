#include "shell/singleinstance.h"

#include "platform/privatefolder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <unistd.h>

namespace {

const quint32 kMagic = 0x4c4d5231; // "LMR1"
// A command line is a few words; anything longer is not from this program.
const quint32 kMaxMessage = 64 * 1024;
const int kConnectMs = 1000;
const int kWriteMs = 3000;
const int kLockMs = 10000;
// Room for the name inside sockaddr_un's 108 bytes.
const int kMaxSocketPath = 100;

QString privateTempFolder()
{
    const QString folder = QDir::tempPath() + QStringLiteral("/lumora-%1").arg(::getuid());
    QString error;
    if (!Platform::PrivateFolder::ensure(folder, &error)) {
        qWarning().noquote() << "single instance: no private folder" << folder << error;
        return QString();
    }
    return folder;
}

} // namespace

SingleInstance::SingleInstance(const QString &dataFolder, QObject *parent) : QObject(parent)
{
    const QString folder = socketFolder();
    if (folder.isEmpty())
        return;
    QString path = folder + QLatin1Char('/') + socketName(dataFolder);
    if (path.size() > kMaxSocketPath) {
        const QString fallback = privateTempFolder();
        path =
            fallback.isEmpty() ? QString() : fallback + QLatin1Char('/') + socketName(dataFolder);
    }
    m_socketPath = path;
}

SingleInstance::~SingleInstance()
{
    stopServing();
}

void SingleInstance::stopServing()
{
    // Closing the server removes its socket, so the next start serves at once.
    if (m_server)
        m_server->close();
}

QString SingleInstance::socketFolder()
{
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir::cleanPath(runtime);
    return privateTempFolder();
}

QString SingleInstance::socketName(const QString &dataFolder)
{
    QFileInfo info(dataFolder);
    // The data folder may not exist yet at a first start; a link to it still names it once.
    QString path =
        info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
    const QByteArray digest =
        QCryptographicHash::hash(QFile::encodeName(path), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("lumora-") + QString::fromLatin1(digest.left(24));
}

SingleInstance::Role SingleInstance::start(const QStringList &arguments)
{
    if (m_socketPath.isEmpty())
        return Role::Alone;
    // Connect-or-serve under one lock, so two starts at once cannot both serve, and a start
    // removing a dead socket cannot remove the one a starting client has just made.
    QLockFile lock(m_socketPath + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockMs)) {
        qWarning().noquote() << "single instance: lock not taken" << lock.error();
        return Role::Alone;
    }
    if (handOver(arguments))
        return Role::Later;
    return serve() ? Role::First : Role::Alone;
}

bool SingleInstance::handOver(const QStringList &arguments)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(kConnectMs))
        return false;
    const QByteArray body =
        QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << kMagic << quint32(body.size());
    message += body;
    socket.write(message);
    // The running client may still be loading its scene: the words wait in the socket until
    // its event loop reads them, so nothing more than the write is waited for.
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(kWriteMs)) {
            qWarning().noquote() << "single instance: hand-over not written"
                                 << socket.errorString();
            break;
        }
    }
    socket.disconnectFromServer();
    // A client that serves this folder runs, whether or not it took the words: a second
    // client on the same data must not start.
    return true;
}

bool SingleInstance::serve()
{
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // Nobody answered at this path: whatever is there was left by a client that is gone.
    if (QFileInfo::exists(m_socketPath) || QFileInfo(m_socketPath).isSymLink())
        QFile::remove(m_socketPath);
    if (!server->listen(m_socketPath)) {
        qWarning().noquote() << "single instance: cannot serve" << m_socketPath
                             << server->errorString();
        delete server;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, [this, server]() {
        while (QLocalSocket *socket = server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket]() { readFrom(socket); });
            readFrom(socket);
        }
    });
    m_server = server;
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                &SingleInstance::stopServing);
    return true;
}

void SingleInstance::readFrom(QLocalSocket *socket)
{
    // A magic word and the length of a JSON array of the arguments, then the array.
    const int header = 8;
    if (socket->bytesAvailable() < header)
        return;
    quint32 magic = 0;
    quint32 length = 0;
    {
        QDataStream in(socket->peek(header));
        in >> magic >> length;
    }
    const bool acceptable = magic == kMagic && length <= kMaxMessage;
    if (acceptable && socket->bytesAvailable() < header + qint64(length))
        return;
    QStringList arguments;
    bool complete = false;
    if (acceptable) {
        socket->skip(header);
        const QJsonDocument document = QJsonDocument::fromJson(socket->read(length));
        complete = document.isArray();
        for (const QJsonValue &value : document.array())
            arguments << value.toString();
    }
    // One command line per connection; anything else is not from this program.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (complete)
        emit argumentsReceived(arguments);
}
