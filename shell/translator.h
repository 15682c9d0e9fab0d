#pragma once

#include <QString>
#include <QTranslator>

// The user-interface language: one translator for the process, installed by start-up.
// Beside the scene's catalogue it keeps Qt's own (file dialogs, message boxes) in the
// same language.
class Translator : public QTranslator
{
    Q_OBJECT
public:
    static Translator *instance();

    QString language() const { return m_language; }
    // Qt's catalogue for the language (Debian's qttranslations5-l10n); empty for English,
    // Qt's own source language, and when the catalogue is not installed.
    bool qtCatalogueLoaded() const { return !m_qt.isEmpty(); }

public slots:
    // "zh" loads the Chinese catalogue, "en" the English one; any other name keeps the
    // catalogue in force. languageChanged is emitted in every case.
    void load(QString filename);

signals:
    void languageChanged(QString filename);

private:
    explicit Translator(QObject *parent = nullptr);

    QString m_language;
    QTranslator m_qt;
    bool m_qtInstalled = false;
};
