#pragma once

#include <QString>
#include <QtGlobal>

// How transfers are written for people: sizes, speeds and the progress line of a row.
namespace TransferFormat {

// "512 B", "1.50 KB", "3.25 MB", "1.00 GB": binary units, two decimals above bytes.
QString size(qint64 bytes);
// The size with "/s"; empty for a speed below one byte a second.
QString speed(double bytesPerSecond);
// "1.50 MB / 3.00 MB", or only the bytes done when the total is not known (negative or 0).
QString progress(qint64 done, qint64 total);
// The fraction done from 0 to 1; 0 when the total is not known.
double fraction(qint64 done, qint64 total);
// done of total carried over to a whole of size bytes: how much of a file a request that
// carries it with more around it has sent. 0 when nothing is known, size once done reaches total.
qint64 scaled(qint64 done, qint64 total, qint64 size);

} // namespace TransferFormat
