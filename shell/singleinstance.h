#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// One running client per data folder. The first start serves a local socket named after the
// data folder (user-only access, in the user's runtime folder); a later start for the same
// folder hands its command line to it and ends, and the first hears it as argumentsReceived.
// Clients of different data folders never meet.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Role {
        // Nobody else serves this data folder: this process does now.
        First,
        // A running client serves it and has been handed the arguments.
        Later,
        // No socket could be set up: the process runs on its own, as without this class.
        Alone,
    };

    explicit SingleInstance(const QString &dataFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Connects to the client that serves the data folder and hands it the arguments, or
    // serves when none answers (a socket left by a crashed client is removed first). Starts
    // at the same moment agree through a lock file: exactly one of them serves.
    Role start(const QStringList &arguments);

    // Stops serving: a start from now on serves itself. Runs by itself when the application's
    // event loop ends, so a start while this client shuts down is not handed to it.
    void stopServing();

    // The socket's full path: the runtime folder and a name derived from the data folder.
    QString socketPath() const { return m_socketPath; }

    // $XDG_RUNTIME_DIR when set, else a private folder of the user in the temporary folder;
    // empty when neither is usable.
    static QString socketFolder();
    // The socket's file name for a data folder: the same for every spelling of one path.
    static QString socketName(const QString &dataFolder);

signals:
    void argumentsReceived(const QStringList &arguments);

private:
    bool handOver(const QStringList &arguments);
    bool serve();
    void readFrom(QLocalSocket *socket);

    QString m_socketPath;
    QLocalServer *m_server = nullptr;
};
