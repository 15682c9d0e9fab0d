/*
 * Maps a requested sound path to the one to use, from two settings that the one-argument resolve
 * reads afresh at each call.
 */
#include "shell/soundchoice.h"

#include "shell/fileio.h"

namespace SoundChoice {

QStringList sounds()
{
    return {QStringLiteral("msg.wav"), QStringLiteral("msg1.wav"), QStringLiteral("msg2.wav")};
}

bool soundsOn()
{
    FileIo io;
    // Only an exact "0" means off; an empty value leaves sound on.
    return io.readIniFile(QStringLiteral("def"), QStringLiteral("soundOn")) != QLatin1String("0");
}

QString chosenSound()
{
    FileIo io;
    const QString chosen = io.readIniFile(QStringLiteral("def"), QStringLiteral("soundFile"));
    // An unlisted name counts as no choice.
    return sounds().contains(chosen) ? chosen : QString();
}

QString resolve(const QString &requestedRelativePath)
{
    return resolve(requestedRelativePath, soundsOn(), chosenSound());
}

QString resolve(const QString &requestedRelativePath, bool on, const QString &chosen)
{
    if (!on)
        return QString();
    // With msg1.wav chosen, /mysound/msg.wav becomes /mysound/msg1.wav; a path outside that folder
    // stays as requested.
    if (!chosen.isEmpty() && sounds().contains(chosen) &&
        requestedRelativePath.startsWith(QLatin1String("/mysound/")))
        return QStringLiteral("/mysound/") + chosen;
    return requestedRelativePath;
}

} // namespace SoundChoice
