#include "shell/translator.h"

#include <QCoreApplication>
#include <QLibraryInfo>

Translator *Translator::instance()
{
    static Translator *const translator = new Translator;
    return translator;
}

Translator::Translator(QObject *parent) : QTranslator(parent) {}

void Translator::load(QString filename)
{
    m_language = filename;
    const QString qtFolder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    if (filename == QLatin1String("en")) {
        QTranslator::load(QStringLiteral(":/en_us.qm"));
        // Qt's texts are English already: a failed load empties the catalogue.
        m_qt.load(QString());
    } else if (filename == QLatin1String("zh")) {
        QTranslator::load(QStringLiteral(":/zh_cn.qm"));
        m_qt.load(QStringLiteral("qt_zh_CN"), qtFolder);
    }
    // Installed once, before the first look-up; the scene's catalogue, installed later by
    // start-up, is asked first.
    if (!m_qtInstalled && QCoreApplication::instance()) {
        QCoreApplication::installTranslator(&m_qt);
        m_qtInstalled = true;
    }
    emit languageChanged(filename);
}
