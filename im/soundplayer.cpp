#include "im/soundplayer.h"

#include <QCoreApplication>
#include <QSoundEffect>
#include <QThread>
#include <QUrl>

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
    const QString path = pathOf(relativePath);
    QMetaObject::invokeMethod(
        this,
        [this, path, stopAtOnce]() {
            if (!m_effect)
                m_effect = new QSoundEffect(this);
            const QUrl source = QUrl::fromLocalFile(path);
            if (m_effect->source() != source)
                m_effect->setSource(source);
            m_effect->setVolume(1.0);
            m_effect->play();
            if (stopAtOnce)
                m_effect->stop();
            emit started(path);
        },
        Qt::QueuedConnection);
}
