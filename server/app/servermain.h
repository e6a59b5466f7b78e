#ifndef TARVO_SERVERMAIN_H
#define TARVO_SERVERMAIN_H

#include <QList>
#include <QString>
#include <QStringList>

class QApplication;
class QTranslator;

// The server program after its application object exists: language and
// catalogues, the refusal of a second instance, the window and the event
// loop. A second instance is refused with a box, or without a display with
// a line on standard error and refusedWithoutDisplay. main() holds the
// instance guard, so that only the program takes it; a guard that could not
// take its lock for any other reason than another instance (guardError, an
// errno value) is logged once the log is open.
int serverMain(QApplication &application, bool anotherInstanceRunning, int guardError = 0);

// The language name from the arguments left after Qt removed its own
// options (the program name first): exactly one argument X gives "X.qm",
// any other count the system locale's name ("fr_FR").
QString languageName(const QStringList &arguments);

// Loads "qt_" and "TarvoManSvr_" with the language name from
// ":/translations" and installs each catalogue that loaded; the translators
// belong to the application. Returns the installed ones.
QList<QTranslator *> installTranslators(const QString &language);

// The critical box that refuses a second instance.
void refuseSecondInstance();

// Whether the platform shows windows to someone: not with "offscreen" or
// "minimal", where a box would wait for an answer no one can give.
bool hasDisplay();

// The refusal of a second instance as one line on standard error, for a
// program started without a display.
void printRefusal();

// The exit code of a second instance refused without a display.
inline constexpr int refusedWithoutDisplay = 1;

#endif // TARVO_SERVERMAIN_H
