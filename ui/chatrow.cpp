/*
 * Turns states into their enumerator names and back through Qt's meta-object data, so renaming an
 * enumerator also changes the name stored and the one the scene uses.
 */
#include "ui/chatrow.h"

#include <QMetaEnum>
#include <QtQml>

QString ChatRow::stateName(State state)
{
    return QString::fromLatin1(QMetaEnum::fromType<State>().valueToKey(state));
}

bool ChatRow::stateOfName(const QString &name, State *state)
{
    bool ok = false;
    const int value = QMetaEnum::fromType<State>().keyToValue(name.toLatin1().constData(), &ok);
    // An unknown name leaves *state untouched; state may be null.
    if (ok && state)
        *state = State(value);
    return ok;
}

void ChatRow::registerForQml()
{
    qmlRegisterUncreatableMetaObject(ChatRow::staticMetaObject, "Lumora.Models", 1, 0, "ChatRow",
                                     QStringLiteral("a message's states, for comparisons"));
}
