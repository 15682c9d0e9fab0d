#pragma once

#include <QString>

// The check of a dotted address as the scene enters it.
namespace AddressCheck {

// Reads up to four dotted numbers from the start of the text, as far as the text has them
// (each may be preceded by blanks and carry a sign), and tells whether one of them is 256
// or more, however many digits it has.
bool hasLargeNumber(const QString &strAddress);

} // namespace AddressCheck
