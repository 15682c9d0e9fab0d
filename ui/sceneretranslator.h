#pragma once

#include <QObject>

// Re-reads the scene's translated texts at once when the language changes.
class SceneRetranslator : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)

public:
    static SceneRetranslator *instance();
    explicit SceneRetranslator(QObject *parent = nullptr);
    QString language() const;

signals:
    void languageChanged();
};
