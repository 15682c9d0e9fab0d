/*
 * Plays sounds through one effect per player, while a single clock shared by all players limits
 * how often they start. play() queues a call to playNow(), which checks the gap, resolves the
 * path, loads a new source only when it differs from the last one, and then starts it.
 */
#include "im/soundplayer.h"

#include "shell/soundchoice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSoundEffect>
#include <QThread>
#include <QUrl>

namespace {

// Shared by every player, used on the GUI thread only.
int g_minimumGapMs = 1000;
QElapsedTimer g_lastStart;

} // namespace

void SoundPlayer::setMinimumGap(int ms)
{
    g_minimumGapMs = ms;
}

SoundPlayer::SoundPlayer()
{
    if (QCoreApplication::instance())
        moveToThread(QCoreApplication::instance()->thread());
}

QString SoundPlayer::pathOf(const QString &relativePath)
{
    return QCoreApplication::applicationDirPath() + relativePath;
}

void SoundPlayer::play(const QString &relativePath, bool stopAtOnce)
{
    QMetaObject::invokeMethod(
        this, [this, relativePath, stopAtOnce]() { playNow(relativePath, stopAtOnce); },
        Qt::QueuedConnection);
}

void SoundPlayer::playNow(const QString &requestedPath, bool stopAtOnce)
{
    // An invalid clock means that no sound has been counted yet, so the first one passes. With the
    // default of 1000, a call 400 ms after the last counted start is dropped and one after 1200 ms
    // plays. Calls with stopAtOnce skip this check and do not restart the clock below.
    if (!stopAtOnce && g_minimumGapMs > 0 && g_lastStart.isValid() &&
        !g_lastStart.hasExpired(g_minimumGapMs))
        return;
    // The user may have silenced the sounds or chosen one for every message.
    const QString relativePath = SoundChoice::resolve(requestedPath);
    if (relativePath.isEmpty())
        return;
    if (!m_effect)
        m_effect = new QSoundEffect(this);
    if (relativePath != m_relativePath) {
        m_relativePath = relativePath;
        m_path = pathOf(relativePath);
        m_effect->setSource(QUrl::fromLocalFile(m_path));
    }
    m_effect->setVolume(1.0);
    m_effect->play();
    if (!stopAtOnce)
        g_lastStart.start();
    if (stopAtOnce)
        m_effect->stop();
    emit started(m_path);
}
