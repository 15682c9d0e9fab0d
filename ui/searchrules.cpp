/*
 * Prepares search text for the store and marks the matches for display. words() splits the query,
 * and indexedWords and shortWords part the list by length; matchQuery makes quoted phrases for a
 * full-text search, likePattern a LIKE pattern for one word. indexedText caps a long text, and
 * markedSnippet cuts a piece around the first match. Both move their cuts off the middle of a
 * surrogate pair.
 */
#include "ui/searchrules.h"

#include <QRegularExpression>

#include <algorithm>

namespace SearchRules {

namespace {

// Characters, not UTF-16 units: a character outside the basic plane is one of the three.
int charCount(const QString &text)
{
    return text.toUcs4().size();
}

// Whether a cut before unit at would split a surrogate pair. Both ends of the text give false, so
// a caller may step one unit either way.
bool inside(const QString &text, int at)
{
    return at > 0 && at < text.size() && text.at(at).isLowSurrogate() &&
           text.at(at - 1).isHighSurrogate();
}

} // namespace

QStringList words(const QString &text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QStringList list;
    for (const QString &word : text.split(space, Qt::SkipEmptyParts)) {
        // Foo and foo count as one word; the first spelling stays.
        if (!list.contains(word, Qt::CaseInsensitive))
            list.append(word);
    }
    return list;
}

QStringList indexedWords(const QStringList &words)
{
    QStringList list;
    for (const QString &word : words) {
        if (charCount(word) >= kTrigram)
            list.append(word);
    }
    return list;
}

QStringList shortWords(const QStringList &words)
{
    QStringList list;
    for (const QString &word : words) {
        if (charCount(word) < kTrigram)
            list.append(word);
    }
    return list;
}

QString matchQuery(const QStringList &words)
{
    QStringList phrases;
    for (QString word : words) {
        // Inside a quoted phrase a quote is written twice: a"b becomes "a""b". The quoting also
        // keeps a typed AND or * from acting as an operator.
        word.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        phrases.append(QLatin1Char('"') + word + QLatin1Char('"'));
    }
    return phrases.join(QStringLiteral(" AND "));
}

QString likePattern(const QString &word)
{
    QString escaped;
    escaped.reserve(word.size() + 2);
    for (const QChar c : word) {
        // Escaped so that they match themselves: 50% gives %50\%%. The query using the pattern
        // must name the backslash as its escape character.
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            escaped.append(QLatin1Char('\\'));
        escaped.append(c);
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

QString indexedText(const QString &text)
{
    if (text.size() <= kIndexedChars)
        return text;
    int end = kIndexedChars;
    // One unit less leaves the whole pair out.
    if (inside(text, end))
        --end;
    return text.left(end);
}

QString markedSnippet(const QString &text, const QStringList &words, int width)
{
    // Matches as [start, end) ranges in text, merged where they touch.
    QVector<QPair<int, int>> ranges;
    for (const QString &word : words) {
        if (word.isEmpty())
            continue;
        for (int at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(word, at + word.size(), Qt::CaseInsensitive))
            ranges.append({at, at + word.size()});
    }
    // Sorted by start, so each range need only be compared with the last merged one: [0,2) and
    // [1,3) give [0,3).
    std::sort(ranges.begin(), ranges.end());
    QVector<QPair<int, int>> merged;
    for (const auto &range : qAsConst(ranges)) {
        if (!merged.isEmpty() && range.first <= merged.last().second)
            merged.last().second = qMax(merged.last().second, range.second);
        else
            merged.append(range);
    }
    int start = 0;
    // A third of the width goes before the first match: width 90 and a match at 100 give start 70
    // and end 160. Without a match the snippet starts at 0.
    if (!merged.isEmpty())
        start = qMax(0, merged.first().first - width / 3);
    int end = qMin(text.size(), start + width);
    // A first match longer than the room left is kept whole: width 30 and [100,140) give start 90
    // and end 140, not 120.
    if (!merged.isEmpty())
        end = qMax(end, qMin(text.size(), merged.first().second));
    // Here the cuts move outwards, so a pair at either edge is kept whole.
    if (inside(text, start))
        --start;
    if (inside(text, end))
        ++end;

    QString out;
    if (start > 0)
        out += QStringLiteral("…");
    int at = start;
    const auto plain = [&out, &text](int from, int to) {
        // Each piece is escaped by itself, so the bold tags added between the pieces stay tags.
        QString part = text.mid(from, to - from);
        part.replace(QLatin1Char('\n'), QLatin1Char(' '));
        out += part.toHtmlEscaped();
    };
    for (const auto &range : qAsConst(merged)) {
        // Matches outside the snippet are skipped; one that runs over its edge is marked up to the
        // edge.
        if (range.second <= start || range.first >= end)
            continue;
        const int from = qMax(range.first, start);
        const int to = qMin(range.second, end);
        plain(at, from);
        out += QStringLiteral("<b>");
        plain(from, to);
        out += QStringLiteral("</b>");
        at = to;
    }
    plain(at, end);
    if (end < text.size())
        out += QStringLiteral("…");
    return out;
}

} // namespace SearchRules
