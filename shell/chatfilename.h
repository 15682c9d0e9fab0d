#pragma once

#include <QString>

// Naming rules for chat files that arrive from outside, shared by the downloads and the
// received-file check so both find a file under the same name.
namespace ChatFileName {

// The last component of a name sent by a peer (after the last "/" or backslash), without
// control characters (a zero character among them); empty when that leaves nothing
// usable ("", "." or "..").
QString oneComponent(const QString &strName);

// A send time as seconds since 1970: decimal text, a longer text (milliseconds) reduced
// to its first 10 digits; text that is no number gives 0.
qint64 sendTimeSeconds(const QString &strSendTime);

// "[yyyy-MM-dd_hh-mm-ss]" of the send time in local time.
QString stamp(const QString &strSendTime);

// The path with the stamp inserted before the last extension of its file name
// (report.pdf -> report[...].pdf); a name without extension gets the stamp at its end.
QString stampedPath(const QString &strPath, const QString &strSendTime);

} // namespace ChatFileName
