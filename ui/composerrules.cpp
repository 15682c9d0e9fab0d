#include "ui/composerrules.h"

QString ComposerRules::sendableText(const QString &text)
{
    int first = 0;
    while (first < text.size() && text.at(first).isSpace())
        ++first;
    if (first == text.size())
        return QString();
    int last = text.size() - 1;
    while (last > first && text.at(last).isSpace())
        --last;
    // Back to the start of the first line that holds text, on to the end of the last one.
    int begin = first;
    while (begin > 0 && text.at(begin - 1) != QLatin1Char('\n'))
        --begin;
    int end = last + 1;
    while (end < text.size() && text.at(end) != QLatin1Char('\n') &&
           text.at(end) != QLatin1Char('\r'))
        ++end;
    return text.mid(begin, end - begin);
}
