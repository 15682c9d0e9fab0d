/*
 * Switches the catalogue inside one translator created on first use. The name is stored before
 * languageChanged goes out, so its slots already read the new language().
 */
#include "shell/translator.h"

Translator *Translator::instance()
{
    static Translator *const translator = new Translator;
    return translator;
}

Translator::Translator(QObject *parent) : QTranslator(parent) {}

void Translator::load(QString filename)
{
    m_language = filename;
    if (filename == QLatin1String("en"))
        QTranslator::load(QStringLiteral(":/en_us.qm"));
    else if (filename == QLatin1String("zh"))
        QTranslator::load(QStringLiteral(":/zh_cn.qm"));
    emit languageChanged(filename);
}
