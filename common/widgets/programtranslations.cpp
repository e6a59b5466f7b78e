/*
 * Loads and installs Qt's catalogue and then the program's own for one language.
 */
#include "programtranslations.h"

#include <QCoreApplication>
#include <QTranslator>

QList<QTranslator *> installProgramTranslators(const QString &stem, const QString &language)
{
    QList<QTranslator *> installed;
    const QString directory = QStringLiteral(":/translations");
    // The order matters: Qt searches the translator installed last first, so the program's own
    // texts take precedence over Qt's.
    for (const QString &prefix : {QStringLiteral("qt_"), stem + QLatin1Char('_')}) {
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(prefix + language, directory)
            && QCoreApplication::installTranslator(translator)) {
            installed.append(translator);
        } else {
            delete translator;
        }
    }
    return installed;
}
