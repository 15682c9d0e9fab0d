#pragma once

#include "ui/chatrow.h"

#include <QDateTime>
#include <QString>

// What a message row shows besides its own text, decided from the row and the row just
// older than it (null for the oldest row).
namespace MessageRules {

// A day separator goes above the oldest row and above the first row of each new day.
bool showDay(const ChatRow &row, const ChatRow *older);
// The sender's name goes above an incoming text row when the sender changed, a day began
// or more than five minutes passed since the previous row. Notices never show it.
bool showSender(const ChatRow &row, const ChatRow *older);

// "今天", "昨天", "M月d日" this year, "yyyy年M月d日" before; translated.
QString dayText(qint64 sendTime, const QDateTime &now);
// Time of day of a message, "HH:mm".
QString timeText(qint64 sendTime);
// Time of a conversation's last message: the time today, "昨天", else the date.
QString listTimeText(qint64 sendTime, const QDateTime &now);

// The one-line preview of a message in the conversation list, as it is kept: a file,
// picture, voice or nudge is named by its untranslated mark ("[图片]", "[文件] name"), so a
// kept preview reads in whatever language the scene has when it is shown.
QString previewText(const ChatRow &row);
// A kept preview as the scene shows it: its mark in the current language.
QString shownPreview(const QString &preview);

} // namespace MessageRules
