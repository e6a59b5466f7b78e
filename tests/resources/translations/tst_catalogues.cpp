// The German and French catalogues of both programs: every message is
// translated, keeps its placeholders and accelerator, and every text the
// sources mark for translation is in the catalogue (or in Qt's own).

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>

namespace {

// One message element, flattened together with the context it stood in. key() identifies the
// message across two catalogues, while type, translations and line describe it in one of them.
struct CatalogueMessage
{
    QString context;
    QString source;
    QString comment;
    QString type; // "unfinished", "vanished", "obsolete" or empty
    QStringList translations; // one, or one per plural form
    qint64 line = 0;

    // The null characters keep different splits apart: context "ab" with source "c" and context
    // "a" with source "bc" give different keys. The comment belongs to the key because the same
    // text may be translated differently for each comment.
    QString key() const { return context + QChar(0) + source + QChar(0) + comment; }
    QString where() const
    {
        return QStringLiteral("line %1, %2 \"%3\"").arg(line).arg(context, source);
    }
};

// Reads a .ts file; an unreadable or malformed one fails the calling test.
QList<CatalogueMessage> readCatalogue(const QString &path, QString *error)
{
    // error is written only on failure, so callers pass in an empty string and check it before
    // they use the list. After a parse error the list can still hold the messages read up to that
    // point.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return {};
    }
    QList<CatalogueMessage> messages;
    QXmlStreamReader xml(&file);
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.name();
        // These two are only entered: the loop goes on to their children, whereas the last branch
        // would skip everything inside them.
        if (name == QLatin1String("TS") || name == QLatin1String("context")) {
            continue;
        } else if (name == QLatin1String("name")) {
            // Applies to the messages that follow, up to the next name element, so a context's
            // name has to stand before its messages.
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            CatalogueMessage message;
            message.context = context;
            // Taken before the children are read, so that where() points at the start of the
            // message and not at its end.
            message.line = xml.lineNumber();
            while (xml.readNextStartElement()) {
                const QStringView part = xml.name();
                if (part == QLatin1String("source")) {
                    message.source = xml.readElementText();
                } else if (part == QLatin1String("comment")) {
                    message.comment = xml.readElementText();
                } else if (part == QLatin1String("translation")) {
                    message.type = xml.attributes().value(QLatin1String("type")).toString();
                    bool plural = false;
                    QString text;
                    // The content is walked token by token because readElementText() treats child
                    // elements as an error by default, and a plural message has numerusform
                    // children. The white space between those children collects in text, which is
                    // dropped once plural is set.
                    while (!xml.atEnd()) {
                        xml.readNext();
                        if (xml.isCharacters()) {
                            text += xml.text();
                        } else if (xml.isStartElement() && xml.name() == QLatin1String("numerusform")) {
                            plural = true;
                            message.translations.append(xml.readElementText());
                        } else if (xml.isEndElement() && xml.name() == QLatin1String("translation")) {
                            break;
                        }
                    }
                    // Adds an entry even when text is empty, so that a finished message without a
                    // translation still reaches the check for empty ones.
                    if (!plural)
                        message.translations.append(text);
                } else {
                    xml.skipCurrentElement();
                }
            }
            messages.append(message);
        } else {
            xml.skipCurrentElement();
        }
    }
    if (xml.hasError())
        *error = QStringLiteral("%1:%2: %3").arg(path).arg(xml.lineNumber()).arg(xml.errorString());
    return messages;
}

// Returns the sorted numbers, so a translation may reorder placeholders but not drop, add or
// repeat one: "%1 of %2" and "%2 of %1" both give 1, 2. The L is outside the capture, so "%L1"
// counts the same as "%1".
QStringList placeholders(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("%L?(\\d{1,2}|n)"));
    QStringList found;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        found.append(it.next().captured(1));
    std::sort(found.begin(), found.end());
    return found;
}

// Single "&" marks an accelerator; "&&" is a literal ampersand.
int accelerators(const QString &text)
{
    // For example, "Save && &Quit" has three ampersands and one pair, so 3 - 2 = 1 accelerator;
    // "R&&D" gives 2 - 2 = 0.
    return text.count(QLatin1Char('&')) - 2 * text.count(QLatin1String("&&"));
}

} // namespace

// Two data-driven tests over the same four catalogues: the first judges a catalogue by itself, the
// second compares it with what lupdate extracts from the sources.
class TestCatalogues : public QObject
{
    Q_OBJECT

private slots:
    void everyMessageTranslated_data() { catalogues(); }
    void everyMessageTranslated();
    void everySourceTextInCatalogue_data() { catalogues(); }
    void everySourceTextInCatalogue();

private:
    static void catalogues();
};

// The folders whose sources each program is built from; common/ goes into
// both, widgets and model texts alike.
void TestCatalogues::catalogues()
{
    // Both _data slots call this, so the columns have to serve both tests, though each test
    // fetches only those it needs.
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("sourceDirs");
    // "context|source" of the messages a catalogue leaves unfinished on
    // purpose, so that the English text shows.
    QTest::addColumn<QStringList>("keptEnglish");

    const QStringList client{QStringLiteral("client"), QStringLiteral("common")};
    const QStringList server{QStringLiteral("server"), QStringLiteral("common")};
    const QStringList serverEnglish{QStringLiteral("TarvoManAbout|%1 - Version %2")};
    QTest::newRow("client de") << "TarvoManClt_de.ts" << "de" << client << QStringList();
    QTest::newRow("client fr") << "TarvoManClt_fr.ts" << "fr" << client << QStringList();
    QTest::newRow("server de") << "TarvoManSvr_de.ts" << "de" << server << serverEnglish;
    QTest::newRow("server fr") << "TarvoManSvr_fr.ts" << "fr" << server << serverEnglish;
}

void TestCatalogues::everyMessageTranslated()
{
    QFETCH(QString, catalogue);
    QFETCH(QStringList, keptEnglish);

    QString error;
    const QList<CatalogueMessage> messages = readCatalogue(
        QStringLiteral(TARVO_SOURCE_DIR "/resources/translations/") + catalogue, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!messages.isEmpty());

    // Problems are collected and reported together, so one run shows everything that is wrong with
    // a catalogue.
    QStringList problems;
    for (const CatalogueMessage &message : messages) {
        // The exemption holds only while the message is both unfinished and empty. Once it has a
        // text or another type, it goes through the checks below like the others.
        const bool english = keptEnglish.contains(message.context + QLatin1Char('|') + message.source);
        if (english && message.type == QLatin1String("unfinished")
            && message.translations.join(QString()).isEmpty()) {
            continue;
        }
        if (!message.type.isEmpty()) {
            problems.append(QStringLiteral("%1: marked %2").arg(message.where(), message.type));
            continue;
        }
        // Each plural form is compared with the source by itself, so every form must carry the %n
        // that the source has. The checks are chained, so one translation adds at most one
        // problem.
        for (const QString &translation : message.translations) {
            if (translation.trimmed().isEmpty()) {
                problems.append(QStringLiteral("%1: empty translation").arg(message.where()));
            } else if (placeholders(translation) != placeholders(message.source)) {
                problems.append(QStringLiteral("%1: placeholders differ in \"%2\"")
                                    .arg(message.where(), translation));
            } else if (accelerators(translation) != accelerators(message.source)) {
                problems.append(QStringLiteral("%1: accelerator differs in \"%2\"")
                                    .arg(message.where(), translation));
            }
        }
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void TestCatalogues::everySourceTextInCatalogue()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, language);
    QFETCH(QStringList, sourceDirs);

    QTemporaryDir scratchDir;
    QVERIFY(scratchDir.isValid());
    // A new file in a temporary directory: the extraction neither touches the real catalogues nor
    // merges with entries from an earlier run.
    const QString scratch = scratchDir.filePath(QStringLiteral("scratch.ts"));
    QStringList arguments;
    for (const QString &dir : sourceDirs)
        arguments.append(QStringLiteral(TARVO_SOURCE_DIR "/") + dir);
    arguments << QStringLiteral("-no-obsolete") << QStringLiteral("-locations")
              << QStringLiteral("none") << QStringLiteral("-silent") << QStringLiteral("-ts")
              << scratch;
    // lupdate's warnings about qualified names it cannot resolve alone do
    // not change the contexts it finds; they are shown only when it fails.
    QProcess lupdate;
    lupdate.start(QStringLiteral(TARVO_LUPDATE), arguments);
    // waitForFinished() also returns false when the program could not be started, so errorString()
    // explains a missing lupdate as well as a timeout.
    QVERIFY2(lupdate.waitForFinished(120000), qPrintable(lupdate.errorString()));
    QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0,
             lupdate.readAllStandardError().constData());

    QString error;
    const QList<CatalogueMessage> used = readCatalogue(scratch, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!used.isEmpty());
    const QList<CatalogueMessage> kept = readCatalogue(
        QStringLiteral(TARVO_SOURCE_DIR "/resources/translations/") + catalogue, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // Texts of Qt's own contexts are translated by Qt's catalogue, which
    // the programs load beside theirs.
    QTranslator qtCatalogue;
    // Fails here if Qt's translations are not installed, instead of reporting every text they
    // cover as missing below.
    QVERIFY(qtCatalogue.load(QStringLiteral("qtbase_") + language,
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)));

    // The keys are compared in both directions: a used message must be in the catalogue or
    // translated by Qt, and a catalogue message must still be used.
    QSet<QString> keptKeys;
    for (const CatalogueMessage &message : kept)
        keptKeys.insert(message.key());
    QSet<QString> usedKeys;
    QStringList problems;
    for (const CatalogueMessage &message : used) {
        usedKeys.insert(message.key());
        if (keptKeys.contains(message.key()))
            continue;
        // An empty result means that Qt's catalogue does not have the text either. The temporaries
        // behind qPrintable() live until the end of this statement, so the pointers stay valid
        // during the call.
        const QString byQt = qtCatalogue.translate(qPrintable(message.context),
                                                   qPrintable(message.source),
                                                   message.comment.isEmpty()
                                                       ? nullptr
                                                       : qPrintable(message.comment));
        if (byQt.isEmpty())
            problems.append(QStringLiteral("missing: %1 \"%2\"").arg(message.context, message.source));
    }
    for (const CatalogueMessage &message : kept) {
        // A source text that was reworded shows up twice: as missing under its new wording and
        // here under its old one.
        if (!usedKeys.contains(message.key()))
            problems.append(QStringLiteral("%1: no longer in the sources").arg(message.where()));
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestCatalogues)
#include "tst_catalogues.moc"
