/*
 * Passes the translator's language changes on to the scene: the QML engine re-evaluates its
 * translated bindings first, then languageChanged goes out, even when there is no scene root or
 * engine yet.
 */
#include "ui/sceneretranslator.h"

#include "shell/sceneroot.h"
#include "shell/translator.h"

#include <QQmlEngine>

SceneRetranslator *SceneRetranslator::instance()
{
    static SceneRetranslator *retranslator = new SceneRetranslator;
    return retranslator;
}

SceneRetranslator::SceneRetranslator(QObject *parent) : QObject(parent)
{
    connect(Translator::instance(), &Translator::languageChanged, this, [this]() {
        if (QObject *root = SceneRoot::object()) {
            if (QQmlEngine *engine = qmlEngine(root))
                engine->retranslate();
        }
        emit languageChanged();
    });
}

QString SceneRetranslator::language() const
{
    const QString language = Translator::instance()->language();
    // An empty language from the translator is reported as "zh".
    return language.isEmpty() ? QStringLiteral("zh") : language;
}
