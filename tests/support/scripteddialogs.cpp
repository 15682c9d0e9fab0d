#include "tests/support/scripteddialogs.h"

namespace TestSupport {

ScriptedDialogs::ScriptedDialogs()
{
    Dialogs::setResponder(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    if (Dialogs::responder() == this)
        Dialogs::setResponder(nullptr);
}

void ScriptedDialogs::reset()
{
    boxes.clear();
    saveAnswer.clear();
    openAnswer.clear();
    directoryAnswer.clear();
    asked = Question();
}

void ScriptedDialogs::about(QWidget *, const QString &title, const QString &text)
{
    boxes << title + QLatin1Char('|') + text;
}

void ScriptedDialogs::warning(QWidget *, const QString &title, const QString &text)
{
    boxes << title + QLatin1Char('|') + text;
}

void ScriptedDialogs::information(QWidget *, const QString &title, const QString &text)
{
    boxes << title + QLatin1Char('|') + text;
}

QString ScriptedDialogs::getSaveFileName(QWidget *, const QString &caption, const QString &dir,
                                         const QString &filter)
{
    asked = {caption, dir, filter};
    return saveAnswer;
}

QString ScriptedDialogs::getOpenFileName(QWidget *, const QString &caption, const QString &dir,
                                         const QString &filter)
{
    asked = {caption, dir, filter};
    return openAnswer;
}

QString ScriptedDialogs::getExistingDirectory(QWidget *, const QString &caption, const QString &dir)
{
    asked = {caption, dir, QString()};
    return directoryAnswer;
}

} // namespace TestSupport
