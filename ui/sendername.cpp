/*
 * Picks the contact's name if there is one, else joins the address and a flattened, shortened
 * claimed name.
 */
#include "ui/sendername.h"

#include <QCoreApplication>

namespace SenderName {

namespace {

constexpr int kClaimedChars = 32;

QString oneShortLine(const QString &text)
{
    QString line = text.simplified();
    // A 40-character name keeps 31 characters plus the ellipsis, 32 in all.
    if (line.size() > kClaimedChars)
        line = line.left(kClaimedChars - 1) + QChar(0x2026);
    return line;
}

} // namespace

QString display(const QString &contactName, const QString &address, const QString &claimedName)
{
    const QString known = contactName.trimmed();
    if (!known.isEmpty())
        return known;
    const QString claimed = oneShortLine(claimedName);
    if (claimed.isEmpty() || claimed == address)
        return address;
    // Both values go in with one pass, so a "%1" inside the address or name stays as text.
    return QCoreApplication::translate("SenderName", "%1（自称“%2”）").arg(address, claimed);
}

} // namespace SenderName
