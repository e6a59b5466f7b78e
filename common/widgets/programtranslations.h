#ifndef TARVO_PROGRAMTRANSLATIONS_H
#define TARVO_PROGRAMTRANSLATIONS_H

#include <QList>
#include <QString>

class QTranslator;

// Loads "qt_" and the program's own catalogue ("<stem>_") with the language
// name from ":/translations" (a name with a country part falls back to the
// language alone) and installs each catalogue that loaded; the translators
// belong to the application. Returns the installed ones.
QList<QTranslator *> installProgramTranslators(const QString &stem, const QString &language);

#endif // TARVO_PROGRAMTRANSLATIONS_H
