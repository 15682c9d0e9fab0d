#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace TestSupport {

// A private PulseAudio daemon for one test process: a null sink and a sine source as the
// defaults, listening on a socket in the test's XDG_RUNTIME_DIR. start() points this
// process (and the programs it starts) at it; the destructor stops it, and the daemon also
// ends when the test process dies.
class PulseAudio
{
public:
    PulseAudio();
    ~PulseAudio();
    PulseAudio(const PulseAudio &) = delete;
    PulseAudio &operator=(const PulseAudio &) = delete;

    // False, with the reason in *error, when the daemon does not answer within 15 s.
    bool start(QString *error = nullptr);
    void stop();
    bool isRunning() const;

    QString serverAddress() const;
    static QString sinkName() { return QStringLiteral("lumora_null"); }
    static QString sourceName() { return QStringLiteral("lumora_sine"); }

    // Runs pactl against the daemon; its standard output, or an empty text on failure.
    QString pactl(const QStringList &arguments) const;

private:
    class DaemonProcess : public QProcess
    {
    protected:
        void setupChildProcess() override;
    };

    QString m_folder;
    DaemonProcess m_daemon;
};

} // namespace TestSupport
