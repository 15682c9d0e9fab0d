#pragma once

#include <QProcess>
#include <QString>

namespace TestSupport {

// Another client process (tests/shell/lockpeer.cpp) driven one command at a time: it holds the
// lock of a settings or record file, or writes one, as a second client would.
class LockPeer
{
public:
    // program: the peer's path (LUMORA_BINARY_DIR "/tests-bin/lockpeer").
    explicit LockPeer(const QString &program);
    ~LockPeer();
    LockPeer(const LockPeer &) = delete;
    LockPeer &operator=(const LockPeer &) = delete;

    bool started() const { return m_started; }
    qint64 pid() const { return m_process.processId(); }
    // Sends the command and returns the answer line ("<no answer>" when none came).
    QString ask(const QString &command);
    void send(const QString &command);
    QString reply();
    // Sends "exit" and waits until the process has ended; false when it did not end well.
    bool exit();
    // Waits until the process, already told to end, has ended; false when it did not end well.
    bool waitForExit();

private:
    QProcess m_process;
    bool m_started = false;
};

} // namespace TestSupport
