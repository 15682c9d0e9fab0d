#pragma once

#include <QObject>
#include <QString>

class QSoundEffect;

// Plays the notification sounds below the application directory. play() may be called from
// any thread; the sound itself is started on the GUI thread, which owns the effect.
class SoundPlayer : public QObject
{
    Q_OBJECT
public:
    SoundPlayer();

    // The full path of relativePath ("/mysound/msg1.wav") below the application directory.
    static QString pathOf(const QString &relativePath);
    // Sets the file as source at volume 1.0 and plays it; with stopAtOnce it is stopped
    // right after being started.
    void play(const QString &relativePath, bool stopAtOnce = false);
    // The same, at once; only on the GUI thread. Within the minimum gap after the last sound
    // started (by any player) nothing plays: a burst of messages is one sound.
    void playNow(const QString &relativePath, bool stopAtOnce = false);
    // The shortest time between two sounds, in ms (1000 unless set).
    static void setMinimumGap(int ms);

signals:
    void started(QString path);

private:
    QSoundEffect *m_effect = nullptr;
    QString m_relativePath; // the source set last
    QString m_path;
};
