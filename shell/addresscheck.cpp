/*
 * Scans the text once and stops at the first large number or where the dotted form breaks off, so
 * false does not mean that the address is valid.
 */
#include "shell/addresscheck.h"

namespace AddressCheck {

bool hasLargeNumber(const QString &strAddress)
{
    int at = 0;
    const int length = strAddress.size();
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= length || strAddress.at(at) != QLatin1Char('.'))
                return false;
            ++at;
        }
        while (at < length && strAddress.at(at).isSpace())
            ++at;
        bool negative = false;
        if (at < length &&
            (strAddress.at(at) == QLatin1Char('+') || strAddress.at(at) == QLatin1Char('-'))) {
            negative = strAddress.at(at) == QLatin1Char('-');
            ++at;
        }
        const int digitsStart = at;
        bool large = false;
        qint64 value = 0;
        while (at < length && strAddress.at(at) >= QLatin1Char('0') &&
               strAddress.at(at) <= QLatin1Char('9')) {
            value = value * 10 + (strAddress.at(at).unicode() - '0');
            if (value >= 256) {
                // Holding the value at 256 prevents overflow: for "9999", 999 becomes 256, then
                // 2569 becomes 256 again.
                large = true;
                value = 256;
            }
            ++at;
        }
        // A part without digits ends the scan: "1..300" gives false.
        if (at == digitsStart)
            return false;
        // A negative number is passed over, so "-300" does not count.
        if (large && !negative)
            return true;
    }
    return false;
}

} // namespace AddressCheck
