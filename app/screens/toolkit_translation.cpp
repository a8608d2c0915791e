/*
 * Maps an interface language to the name of Qt's translation file and switches the process's one
 * translator over to it.
 */
#include "screens/toolkit_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace dovetrail {

QString toolkitTranslationName(const QString& languageCode)
{
    if (languageCode == QLatin1String("ko") || languageCode == QLatin1String("ja"))
        return QStringLiteral("qtbase_") + languageCode;
    // The interface's Chinese is the simplified one.
    if (languageCode == QLatin1String("zh"))
        return QStringLiteral("qtbase_zh_CN");
    // Any other code, English included, gets an empty name, which applyToolkitTranslation() takes
    // as success with nothing to install.
    return {};
}

bool applyToolkitTranslation(const QString& languageCode)
{
    // One for the process: the application owns it, and it outlives every widget.
    static QTranslator* const translator = new QTranslator(QCoreApplication::instance());
    // Removed before anything can fail, so an empty name or a file that does not load leaves Qt's
    // built-in English and not the previous language.
    QCoreApplication::removeTranslator(translator);
    const QString name = toolkitTranslationName(languageCode);
    if (name.isEmpty())
        return true;
    if (!translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qWarning("dovetrail: the toolkit's texts stay English: %s not found in %s", qPrintable(name),
                 qPrintable(QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

}
