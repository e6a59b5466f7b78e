/*
 * Table-driven tests of the command-line parser and of the installation of translation catalogues.
 * Each data slot fills rows that Qt Test hands one by one to the slot of the same name, which
 * fetches the values by column name. The parser receives its default path and language as
 * arguments, so the expected results are fixed in the table. The catalogue test changes the
 * translators of the whole application and takes them out again at the end of a row.
 */
#include "clientmain.h"
#include "programtranslations.h"

#include <QCoreApplication>
#include <QTest>
#include <QTranslator>

// The client's command line and catalogues.
class TestClientMain : public QObject
{
    Q_OBJECT

private slots:
    void arguments_data();
    void arguments();
    void catalogues_data();
    void catalogues();
};

void TestClientMain::arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("configPath");
    QTest::addColumn<QString>("language");

    // The list starts with the program's own name, as argv does; the first row expects that it is
    // not taken for a language.
    const QString program = QStringLiteral("TarvoManClt");
    QTest::newRow("none") << QStringList{program} << "/opt/t/TarvoManClt.xml" << "en_GB";
    QTest::newRow("a path") << QStringList{program, "-config:/etc/studio.xml"} << "/etc/studio.xml"
                            << "en_GB";
    // An empty path still replaces the default, so the result is empty and not
    // /opt/t/TarvoManClt.xml.
    QTest::newRow("empty path") << QStringList{program, "-config:"} << "" << "en_GB";
    // The path is everything after the first colon; a later colon belongs to it.
    QTest::newRow("relative path with colons")
        << QStringList{program, "-config:conf/a:b.xml"} << "conf/a:b.xml" << "en_GB";
    // The option is matched with regard to case, so this whole argument ends up as the language
    // and the path keeps its default.
    QTest::newRow("capitals are a language") << QStringList{program, "-CONFIG:x.xml"}
                                             << "/opt/t/TarvoManClt.xml" << "-CONFIG:x.xml";
    QTest::newRow("the later path wins") << QStringList{program, "-config:a.xml", "-config:b.xml"}
                                         << "b.xml" << "en_GB";
    QTest::newRow("the later language wins") << QStringList{program, "de", "fr"}
                                             << "/opt/t/TarvoManClt.xml" << "fr";
    // Path and language are settled independently: de_AT replaces fr although a path stands
    // between them.
    QTest::newRow("mixed order") << QStringList{program, "fr", "-config:c.xml", "de_AT"} << "c.xml"
                                 << "de_AT";
    QTest::newRow("UTF-8 path") << QStringList{program, QStringLiteral("-config:/srv/\u00e9t\u00e9/\u043a.xml")}
                                << QStringLiteral("/srv/\u00e9t\u00e9/\u043a.xml") << "en_GB";
}

void TestClientMain::arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, configPath);
    QFETCH(QString, language);

    // Rows without a path or a language expect these two defaults back.
    const ClientArguments parsed = parseClientArguments(
        arguments, QStringLiteral("/opt/t/TarvoManClt.xml"), QStringLiteral("en_GB"));
    QCOMPARE(parsed.configPath, configPath);
    QCOMPARE(parsed.language, language);
}

void TestClientMain::catalogues_data()
{
    QTest::addColumn<QString>("language");
    // The number of translators expected back: 2 where the language has a catalogue, otherwise 0,
    // and then the English source texts are expected.
    QTest::addColumn<int>("installed");
    QTest::addColumn<QString>("connected");
    QTest::addColumn<QString>("exitQuestion");

    QTest::newRow("German") << "de" << 2 << QString::fromUtf8("Mit Server verbunden")
                            << QString::fromUtf8("Möchten Sie die Anwendung schließen?");
    QTest::newRow("German for Austria, through the fallback")
        << "de_AT" << 2 << QString::fromUtf8("Mit Server verbunden")
        << QString::fromUtf8("Möchten Sie die Anwendung schließen?");
    QTest::newRow("French") << "fr_FR" << 2 << QString::fromUtf8("Connecté au serveur")
                            << QString::fromUtf8("Voulez-vous quitter l'application ?");
    QTest::newRow("no catalogue") << "xx" << 0 << "Connected to server"
                                  << "Are you sure you want to exit?";
    QTest::newRow("capitals are not a language") << "-CONFIG:x.xml" << 0 << "Connected to server"
                                                 << "Are you sure you want to exit?";
}

void TestClientMain::catalogues()
{
    QFETCH(QString, language);
    QFETCH(int, installed);
    QFETCH(QString, connected);
    QFETCH(QString, exitQuestion);

    const QList<QTranslator *> translators =
        installProgramTranslators(QStringLiteral("TarvoManClt"), language);
    QCOMPARE(translators.size(), installed);
    QCOMPARE(QCoreApplication::translate("TarvoManClt", "Connected to server"), connected);
    QCOMPARE(QCoreApplication::translate("TarvoManClt", "Are you sure you want to exit?"),
             exitQuestion);
    // This holds only with a catalogue: without a translator translate() returns its source text,
    // which would be "Cancel" itself.
    if (installed) {
        // Qt's own texts come along.
        QVERIFY(QCoreApplication::translate("QPlatformTheme", "Cancel") != QLatin1String("Cancel"));
    }
    // The translators are the caller's to delete. One left installed would stay active for the
    // whole application, and the later rows that expect English could get German or French.
    for (QTranslator *translator : translators) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

QTEST_MAIN(TestClientMain)
#include "tst_clientmain.moc"
