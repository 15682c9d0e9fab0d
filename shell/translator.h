#pragma once

#include <QString>
#include <QTranslator>

// The user-interface language: one translator for the process, installed by start-up.
class Translator : public QTranslator
{
    Q_OBJECT
public:
    static Translator *instance();

    QString language() const { return m_language; }

public slots:
    // "zh" loads the Chinese catalogue, "en" the English one; any other name keeps the
    // catalogue in force. languageChanged is emitted in every case.
    void load(QString filename);

signals:
    void languageChanged(QString filename);

private:
    explicit Translator(QObject *parent = nullptr);

    QString m_language;
};
