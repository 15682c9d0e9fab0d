#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// How a search text becomes a query of the message index and how a found text is shown with
// its matches marked. No database, no models: plain rules, tested with tables.
namespace SearchRules {

// The index cuts texts into runs of three characters (trigrams), so it finds a word inside
// unbroken Chinese text; a word shorter than that has no trigram and is looked up as a
// plain substring instead.
constexpr int kTrigram = 3;
// A text longer than this is indexed by its beginning only (the stored text stays whole).
constexpr int kIndexedChars = 200000;

// The words of a search text: split at white space, each word kept once, in order.
QStringList words(const QString &text);
// The words the index can match (at least kTrigram characters) and the others.
QStringList indexedWords(const QStringList &words);
QStringList shortWords(const QStringList &words);
// The index query for words (every word must occur): each one a quoted phrase, its double
// quotes doubled, so nothing the user types is read as query syntax. Empty for none.
QString matchQuery(const QStringList &words);
// A LIKE pattern finding word anywhere, with '\' as the escape of %, _ and itself.
QString likePattern(const QString &word);

// The text of a result: at most about width characters around the first match, every match
// of a word marked <b>...</b>, the rest escaped for rich text. Case is ignored as the index
// ignores it.
QString markedSnippet(const QString &text, const QStringList &words, int width = 60);

// What a text kind indexes: the text, cut at kIndexedChars.
QString indexedText(const QString &text);

} // namespace SearchRules
