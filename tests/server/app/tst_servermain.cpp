/*
 * Checks the start of the server program: the catalogue name taken from the arguments, the
 * translations it installs, and what a refused second instance tells the user with and without a
 * display. Installed translators act on the whole application, so they are removed again after
 * each test. The catalogues are also compared text by text with a table kept here. The application
 * is built in main() from fixed arguments, the offscreen platform and French, and two of the tests
 * depend on exactly these.
 */
#include "servermain.h"
#include "singleapplicationinstance.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QMessageBox>
#include <QTest>
#include <QTemporaryFile>
#include <QTranslator>

#include <cstdio>
#include <functional>
#include <unistd.h>

#include "modalanswer.h"

namespace {

// The texts of the program's catalogues, copied from the table the
// catalogues were written from: context, English, German, French; null
// where a catalogue has no translation.
struct CatalogueRow
{
    // Context and source form the key together: "About" occurs under two contexts, with "A propos
    // de" in one and "A Propos de" in the other.
    const char *context;
    const char *source;
    const char *german;
    const char *french;
};

// The texts must match the catalogues character by character, uneven spellings included:
// "&Importieren…" ends in a single ellipsis character, "Exp&ortieren..." in three dots. The u8
// prefix fixes the bytes as UTF-8, which QString::fromUtf8() expects later. It gives plain char
// only up to C++17, so the table depends on that language level.
const CatalogueRow catalogueTable[] = {
    {"TarvoManSvrClass", u8"Tarvo Manager Server", u8"Tarvo Manager Server", u8"Serveur Tarvo Manager"},
    {"TarvoManSvr", u8"&Import...", u8"&Importieren…", u8"&Importer..."},
    {"TarvoManSvr", u8"Import a phone book", u8"Telefonbuch importieren", u8"Importer un fichier annuaire"},
    {"TarvoManSvr", u8"Exp&ort...", u8"Exp&ortieren...", u8"Exp&orter..."},
    {"TarvoManSvr", u8"Export a phone book", u8"Telefonbuch exportieren", u8"Exporter un fichier annuaire"},
    {"TarvoManSvr", u8"&Phone book", u8"&Telefonbuch", u8"&Annuaire"},
    {"TarvoManSvr", u8"&About", u8"&Info", u8"A &Propos"},
    {"TarvoManSvr", u8"About", u8"Info", u8"A propos de"},
    {"TarvoManSvr", u8"Available devices", u8"verfügbare Codecs", u8"Périphériques disponibles"},
    {"TarvoManSvr", u8"Clients connected", u8"verbundene Clients", u8"Clientes connectées"},
    {"TarvoManSvr", u8"Phone books (*.xml)", u8"Telefonbücher (*.xml)", u8"Annuaires (*.xml)"},
    {"TarvoManSvr", u8"An error occurred while reading the file", u8"Fehler beim Lesen der Datei", u8"Erreur lors de la lecture du fichier"},
    {"TarvoManSvr", u8"An error occurred while writing the file", u8"Fehler beim Schreiben der Datei", u8"Erreur lors de l'écriture du fichier"},
    {"TarvoManSvr", u8"Selected phone book is empty", u8"Ausgewählter Telefonbucheintrag ist leer", u8"L'annuaire sélectionné est vide"},
    {"TarvoManSvr", u8"Exit application", u8"Anwendung schließen", u8"Message de confirmation"},
    {"TarvoManSvr", u8"Are you sure you want to exit?", u8"Möchten Sie die Anwendung schließen?", u8"Voulez-vous quitter l'application ?"},
    {"TarvoManAbout", u8"About", u8"Info", u8"A Propos de"},
    {"TarvoManAbout", u8"%1 - Version %2", nullptr, nullptr},
    {"TarvoDeviceView", u8"Id", u8"ID", u8"Id"},
    {"TarvoDeviceView", u8"IP Address", u8"IP Adresse", u8"Adresse IP"},
    {"TarvoDeviceView", u8"Connection", u8"Steuerung", u8"Connexion"},
    {"TarvoDeviceView", u8"Status", u8"Fernsteuerungsstatus", u8"Etat général"},
    {"TarvoDeviceDelegate", u8"Connected", u8"Verbunden", u8"Connecté"},
    {"TarvoDeviceDelegate", u8"In progress...", u8"Verbindung wird hergestellt...", u8"En cours..."},
    {"TarvoDeviceDelegate", u8"Not connected", u8"Nicht verbunden", u8"Non connecté"},
    {"TarvoDeviceDelegate", u8"Not initialized", u8"Initialisierung ausstehend", u8"Non initialisé"},
    {"TarvoDeviceDelegate", u8"Initialization in progress", u8"Codec wird initialisiert", u8"Initialisation en cours"},
    {"TarvoDeviceDelegate", u8"Initialization failed", u8"Initialisierung fehlgeschlagen", u8"Echec lors de l'initialisation"},
    {"TarvoDeviceDelegate", u8"Initialized", u8"Erfolgreich", u8"Initialisé"},
    {"TarvoDeviceDelegate", u8"Initialized (Not registered on the network)", u8"Erfolgreich (aber nicht registriert)", u8"Initialisé (non inscrit sur le réseau)"},
    {"TarvoDeviceDelegate", u8"Initialized (SIM missing)", u8"Erfolgreich (aber SIM fehlt)", u8"Initialisé (carte SIM manquante)"},
    {"TarvoDeviceDelegate", u8"Initialized (SIM locked)", u8"Erfolgreich (aber SIM gesperrt)", u8"Initialisé (carte SIM bloquée)"},
    {"TarvoDeviceDelegate", u8"Initialized (PIN required)", u8"Erfolgreich (aber PIN erforderlich)", u8"Initialisé (code PIN requit)"},
    {"TarvoDeviceDelegate", u8"Initialized (Not ready)", u8"Erfolgreich (Codec aber noch nicht einsatzbereit)", u8"Initialisé (non prêt)"},
    {"SingleApplicationInstance", u8"Cannot launch application", u8"Die Anwendung kann nicht gestartet werden", u8"Impossible de démarrer l'application"},
    {"SingleApplicationInstance", u8"Another instance of the application is already running", u8"Die Anwendung läuft bereits in einer anderen Instanz", u8"Une autre instance de l’application est déjà en cours d’exécution"},
    {"TarvoAlgorithm", u8"Mobile voice", u8"Mobilfunk Sprache", u8"Voix mobile"},
    {"TarvoAlgorithm", u8"Phone", u8"Telefon", u8"Téléphone"},
    {"TarvoAlgorithm", u8"Invalid", u8"Ungültig", u8"Non valide"},
    {"TarvoAlgorithm", u8"D-Mono", u8"D-Mono", u8"D-Mono"},
    {"TarvoAlgorithm", u8"Stereo", u8"Stereo", u8"Stéréo"},
    {"TarvoAlgorithm", u8"J-Stereo", u8"J-Stereo", u8"J-Stéréo"},
    {"TarvoAlgorithm", u8"Mono", u8"Mono", u8"Mono"},
};

// Finds translators through the object tree, so it reaches only those that have the application as
// an ancestor.
void removeTranslators()
{
    const QList<QTranslator *> translators = qApp->findChildren<QTranslator *>();
    // The list is a copy of the pointers, so deleting a child of the application does not disturb
    // the loop.
    for (QTranslator *translator : translators) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

// What the work writes to standard error (the descriptor, so that a line
// written past Qt's own streams counts too).
QByteArray standardErrorOf(const std::function<void()> &work)
{
    // Descriptor 2 is pointed at this file while the work runs, and a duplicate of the old
    // descriptor puts it back afterwards.
    QTemporaryFile capture;
    // The text returned here matches no expected output, so the caller's comparison fails and
    // shows the reason.
    if (!capture.open())
        return QByteArray("<no capture file>");
    // Text still buffered from earlier would otherwise be written into the capture.
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(capture.handle(), STDERR_FILENO);
    // Has to return normally, as the steps after it are what restore standard error.
    work();
    // Must come before the descriptor is put back, or text left in the buffer would go to the real
    // standard error and be missing from the result.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    // The duplicated descriptor shares its file position with the capture file, so the position
    // stands behind the last byte written and has to go back to the start.
    capture.seek(0);
    return capture.readAll();
}

// Asks the installed translators. Where none has the text, Qt returns the source itself, which is
// why the rows for "xx.qm" expect English.
QString translated(const char *context, const char *source)
{
    return QCoreApplication::translate(context, source);
}

} // namespace

// Qt Test runs a test once for each row that the slot of the same name with the suffix _data
// supplies.
class TestServerMain : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void frameworkOptionsDoNotCount();
    void languageFromArguments_data();
    void languageFromArguments();
    void catalogues_data();
    void catalogues();
    void catalogueContent_data();
    void catalogueContent();
    void secondInstanceRefused_data();
    void secondInstanceRefused();
    void secondInstanceWithoutDisplay();
};

// Qt Test calls this after each test and each data row. Without it the German translators of
// secondInstanceRefused() would still answer in the English row that follows, which installs none
// of its own.
void TestServerMain::cleanup()
{
    removeTranslators();
}

// QApplication takes its own options out of the argument list. Of the program name, "-platform",
// "offscreen" and "fr", only the first and the last remain, so languageName() sees a single
// argument.
void TestServerMain::frameworkOptionsDoNotCount()
{
    // main() below made the application from "-platform offscreen fr".
    QCOMPARE(languageName(QCoreApplication::arguments()), QStringLiteral("fr.qm"));
}

void TestServerMain::languageFromArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("language");

    const QString program = QStringLiteral("TarvoManSvr");
    // The expected fallback is the plain locale name, such as fr_FR, without the ".qm" that an
    // argument gets.
    const QString locale = QLocale::system().name();
    QTest::newRow("none") << QStringList{program} << locale;
    QTest::newRow("de") << QStringList{program, QStringLiteral("de")} << QStringLiteral("de.qm");
    // The name is passed on without a check that such a catalogue exists; catalogues() shows that
    // "xx.qm" then installs nothing.
    QTest::newRow("unknown") << QStringList{program, QStringLiteral("xx")} << QStringLiteral("xx.qm");
    // Only exactly one argument counts as a language. With two, neither is used and the locale
    // decides.
    QTest::newRow("two") << QStringList{program, QStringLiteral("de"), QStringLiteral("fr")} << locale;
}

void TestServerMain::languageFromArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, language);
    QCOMPARE(languageName(arguments), language);
}

void TestServerMain::catalogues_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("installed");
    QTest::addColumn<QString>("ownText");
    QTest::addColumn<QString>("frameworkText");

    // Two translators are expected for a known language, and both the program's own text and one
    // of Qt's must come out translated.
    QTest::newRow("de.qm") << QStringLiteral("de.qm") << 2 << QStringLiteral("verfügbare Codecs")
                           << QStringLiteral("Abbrechen");
    // A locale name, the fallback form of languageName(), has to lead to the French texts just as
    // a file name does.
    QTest::newRow("fr_FR") << QStringLiteral("fr_FR") << 2
                           << QStringLiteral("Périphériques disponibles")
                           << QStringLiteral("Annuler");
    QTest::newRow("xx.qm") << QStringLiteral("xx.qm") << 0 << QStringLiteral("Available devices")
                           << QStringLiteral("Cancel");
}

void TestServerMain::catalogues()
{
    QFETCH(QString, language);
    QFETCH(int, installed);
    QFETCH(QString, ownText);
    QFETCH(QString, frameworkText);

    // Comes first, since the lookups below go through the translators this call leaves installed
    // in the application.
    QCOMPARE(installTranslators(language).size(), installed);
    QCOMPARE(translated("TarvoManSvr", "Available devices"), ownText);
    // A text of Qt's standard buttons, from Qt's own catalogue.
    QCOMPARE(translated("QPlatformTheme", "Cancel"), frameworkText);
}

void TestServerMain::catalogueContent_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("German") << QStringLiteral("de");
    QTest::newRow("French") << QStringLiteral("fr");
}

void TestServerMain::catalogueContent()
{
    QFETCH(QString, language);

    QTranslator catalogue;
    // Loaded from the resources but not installed, and asked directly: this way no other
    // translator and no fallback to the source text can hide a missing entry.
    QVERIFY(catalogue.load(QStringLiteral(":/translations/TarvoManSvr_") + language));
    const bool german = language == QLatin1String("de");
    for (const CatalogueRow &row : catalogueTable) {
        const char *expected = german ? row.german : row.french;
        // No translation: the catalogue answers nothing and the English stays.
        const QString wanted = expected ? QString::fromUtf8(expected) : QString();
        QCOMPARE(catalogue.translate(row.context, row.source), wanted);
    }
}

void TestServerMain::secondInstanceRefused_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    // The title has a straight apostrophe and the text has typographic ones. Both are compared
    // exactly, so they must stay as the catalogue has them.
    QTest::newRow("French") << QStringLiteral("fr.qm")
        << QStringLiteral("Impossible de démarrer l'application")
        << QStringLiteral("Une autre instance de l’application est déjà en cours d’exécution");
    QTest::newRow("German") << QStringLiteral("de.qm")
                            << QStringLiteral("Die Anwendung kann nicht gestartet werden")
                            << QStringLiteral("Die Anwendung läuft bereits in einer anderen Instanz");
    // No catalogue goes by this name, so the box shows the source texts.
    QTest::newRow("English") << QStringLiteral("xx.qm")
                             << QStringLiteral("Cannot launch application")
                             << QStringLiteral("Another instance of the application is already running");
}

void TestServerMain::secondInstanceRefused()
{
    QFETCH(QString, language);
    QFETCH(QString, title);
    QFETCH(QString, text);

    const QDir logs(QCoreApplication::applicationDirPath() + QStringLiteral("/logs"));
    // Must hold at the start too: a directory left over from an earlier run would make the same
    // check at the end meaningless.
    QVERIFY(!logs.exists());

    QString shownTitle;
    QString shownText;
    // These start with values that fail the checks below, so a callback that never ran cannot pass
    // unnoticed.
    int buttons = 0;
    bool hasParent = true;
    // Set up before the refusal, because the modal box waits for an answer. The callback copies
    // out what the test compares, as the box itself is not available afterwards.
    ModalAnswer answer([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        shownTitle = box->windowTitle();
        shownText = box->text();
        buttons = int(box->standardButtons());
        hasParent = box->parentWidget() != nullptr;
        QCOMPARE(box->icon(), QMessageBox::Critical);
        // Comes last, after all values are read, since the click closes the box.
        box->button(QMessageBox::Ok)->click();
    });

    // The translators have to be in place before the box is made, or its texts would be English.
    installTranslators(language);
    refuseSecondInstance();
    QVERIFY(answer.answered());
    QCOMPARE(shownTitle, title);
    QCOMPARE(shownText, text);
    QCOMPARE(buttons, int(QMessageBox::Ok));
    QVERIFY(!hasParent);
    // No window was made: no log file, no window left behind.
    QVERIFY(!logs.exists());
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void TestServerMain::secondInstanceWithoutDisplay()
{
    // This program runs on the offscreen platform: no one could answer a box.
    QVERIFY(!hasDisplay());
    const QDir logs(QCoreApplication::applicationDirPath() + QStringLiteral("/logs"));
    QVERIFY(!logs.exists());
    // A box shown all the same is answered, so that the test ends and fails.
    ModalAnswer answer([](QWidget *modal) { modal->close(); });

    int exitCode = -1;
    // With true as its second argument serverMain() takes the path of a refused second instance.
    // Standard error is captured around the whole call.
    const QByteArray errors = standardErrorOf([&exitCode] {
        // The whole entry, with the language from this program's arguments.
        exitCode = serverMain(*qApp, true);
    });
    QVERIFY(!answer.answered());
    QCOMPARE(exitCode, refusedWithoutDisplay);
    // The whole capture is compared: title, colon, text and a line end, and nothing else on
    // standard error. It is decoded from the local 8-bit encoding, which has to be able to hold
    // the accents and the typographic apostrophe.
    QCOMPARE(QString::fromLocal8Bit(errors),
             QStringLiteral("Impossible de démarrer l'application: Une autre instance de "
                            "l’application est déjà en cours d’exécution\n"));
    QVERIFY(!logs.exists());
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

// The application is made from arguments with one of Qt's own options, as
// a user could start the program; QTest sees only the program name.
int main(int argc, char *argv[])
{
    // The application takes writable char pointers and goes on using them, so the words lie in
    // buffers that are declared before it and outlive it.
    QByteArray program = argc > 0 ? QByteArray(argv[0]) : QByteArray("tst_servermain");
    QByteArray platformOption("-platform");
    QByteArray platform("offscreen");
    QByteArray language("fr");
    // As with a real argv, a null pointer ends the array and is not part of the count.
    char *arguments[] = {program.data(), platformOption.data(), platform.data(), language.data(),
                         nullptr};
    // QApplication keeps a reference to this variable and lowers it when it removes its own
    // options, here from 4 to 2. It must therefore live as long as the application.
    int count = 4;
    QApplication application(count, arguments);
    TestServerMain test;
    // Gets the real arguments, which the application above did not touch, so "fr" is not mistaken
    // for the name of a test function.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_servermain.moc"
