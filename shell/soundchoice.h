#pragma once

#include <QString>
#include <QStringList>

// The user's choice of notification sounds, kept in setting.ini (group "def": "soundOn" "0"
// for silence, "soundFile" the one sound for every message, empty for each kind its own).
namespace SoundChoice {

// The sound files of mysound/ the user may choose from.
QStringList sounds();
bool soundsOn();
QString chosenSound();
// The sound to play for a requested one ("/mysound/msg1.wav"): empty when sounds are off,
// the chosen sound when there is one, else the requested sound.
QString resolve(const QString &requestedRelativePath);
// The same decision without the settings file.
QString resolve(const QString &requestedRelativePath, bool on, const QString &chosen);

} // namespace SoundChoice
