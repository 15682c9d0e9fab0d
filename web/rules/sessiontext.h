#pragma once

#include <QString>

// The session id travels in URLs as "JSESSIONID1=<id>"; these keep it off logs and titles.
class SessionText
{
public:
    // text cut just before its first "JSESSIONID1" (case-sensitive); unchanged without one.
    static QString cut(const QString &text);
    // The text after the first "JSESSIONID1=" to the end; empty when there is none.
    static QString sessionIdOf(const QString &url);
    // A page console message as one log line, its text and source cut.
    static QString consoleLine(const QString &message, int lineNumber, const QString &source);
};
