/*
 * Checks text conversion by comparing whole strings, so one changed blank or newline fails a row.
 * The data-driven tests pass a Markdown snippet or a heading to the converter or the section
 * lookup. fill() then uses both through a template, and the last test runs the built program and
 * looks for its options in the page on disk. The build has to define TARVO_CODECSIM_PROGRAM and
 * TARVO_CODECSIM_PAGE as string literals, since QStringLiteral takes nothing else.
 */
#include "manpagetemplate.h"
#include "markdownroff.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

// The README's Markdown as manual pages: what each construct becomes, the
// sections a template takes, and a page that lists every option its
// program has.
class TestManPage : public QObject
{
    Q_OBJECT

private slots:
    void convert_data();
    void convert();
    void section_data();
    void section();
    void fill();
    void codecsimPageListsEveryOption();
};

void TestManPage::convert_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("roff");

    QTest::newRow("paragraph lines joined") << "one\ntwo\n\nthree" << ".PP\none two\n.PP\nthree\n";
    // roff reads a line starting with a dot as a request and would swallow it; the zero-width \&
    // in front makes it text. The quotes stand inside the line, where they need no escape.
    QTest::newRow("a leading dot is no request") << ".hidden and 'quoted'"
                                                  << ".PP\n\\&.hidden and 'quoted'\n";
    QTest::newRow("backslash") << "a\\b" << ".PP\na\\eb\n";
    // A bare hyphen may be typeset as a typographic one, which breaks a command copied from the
    // page; \- keeps it a minus.
    QTest::newRow("code span: bold, hyphens as minus")
        << "run `tarvo-codecsim --help` now" << ".PP\nrun \\fBtarvo\\-codecsim \\-\\-help\\fR now\n";
    // The span opens on one line and closes on the next, so spans cannot be matched line by line.
    QTest::newRow("code span over two lines") << "`chown a\n/var/lib/*` then"
                                              << ".PP\n\\fBchown a /var/lib/*\\fR then\n";
    QTest::newRow("links read as their text")
        << "see [Trust](#trust) and [`soak.md`](docs/soak.md)"
        << ".PP\nsee Trust and \\fBsoak.md\\fR\n";
    QTest::newRow("strong") << "**Dialling.** Type" << ".PP\n\\fBDialling.\\fR Type\n";
    QTest::newRow("beyond ASCII") << "1027×271 … ü" << ".PP\n1027\\[u00D7]271 \\[u2026] \\[u00FC]\n";
    QTest::newRow("bullets with continuation lines")
        << "- first\n  goes on\n- second" << ".IP \\(bu 2\nfirst goes on\n.IP \\(bu 2\nsecond\n";
    QTest::newRow("numbered list") << "1. one\n2. two" << ".IP 1. 4\none\n.IP 2. 4\ntwo\n";
    // .nf keeps line breaks and runs of blanks, but roff still interprets backslashes and leading
    // dots, so both are escaped here too.
    QTest::newRow("fenced code as it is")
        << "```sh\nls -l   # a \\ b\n.x\n```" << ".PP\n.RS 4\n.nf\nls -l   # a \\e b\n\\&.x\n.fi\n.RE\n";
    // The last row has one cell more than the header: a becomes the tag, and b and c share the
    // text, joined by an em dash.
    QTest::newRow("table: header dropped, a tagged paragraph per row")
        << "| path | what |\n|---|---|\n| `/etc/x` | the configuration |\n| a | b | c |"
        << ".TP\n\\fB/etc/x\\fR\nthe configuration\n.TP\na\nb \\(em c\n";
    // Splitting at each bar would give three cells here instead of two.
    QTest::newRow("bar inside a code span") << "| a | b |\n|---|---|\n| `x|y` | z |"
                                            << ".TP\n\\fBx|y\\fR\nz\n";
    QTest::newRow("heading") << "### The service\ntext" << ".SS \"The service\"\n.PP\ntext\n";
    // The blanks on both sides of the comment stay, hence two between a and b.
    QTest::newRow("comment dropped") << "a <!-- hidden\nstill --> b" << ".PP\na  b\n";
}

void TestManPage::convert()
{
    QFETCH(QString, markdown);
    QFETCH(QString, roff);
    QCOMPARE(MarkdownRoff::convert(markdown), roff);
}

void TestManPage::section_data()
{
    QTest::addColumn<QString>("heading");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("text");

    // The text starts after the heading's own line, so the blank line below it stays as the
    // leading newline. The newline just before the next heading is left out.
    QTest::newRow("up to the next heading of its level, subsections in")
        << "Service" << true << "\na\n#### Deeper\nb\n";
    // This level 3 section ends at "## Last", a heading of a higher level.
    QTest::newRow("a shell comment in code is no heading") << "Code" << true
                                                           << "```\n# comment\n```";
    QTest::newRow("the last section, to the end") << "Last" << true << "z";
    QTest::newRow("missing") << "Nowhere" << false << QString();
}

void TestManPage::section()
{
    QFETCH(QString, heading);
    QFETCH(bool, found);
    QFETCH(QString, text);
    const QString readme = QStringLiteral("# Top\n## Install\n### Service\n\na\n#### Deeper\nb\n\n"
                                          "### Code\n```\n# comment\n```\n## Last\nz");
    QString body;
    QCOMPARE(ManPageTemplate::section(readme, heading, &body), found);
    QCOMPARE(body, text);
}

void TestManPage::fill()
{
    const QString readme = QStringLiteral("## Files\n`/etc/x`\n");
    QString page;
    QString error;
    // Covers both markers: @VERSION@ is replaced within its line, while the @README Files@ line
    // gives way to the converted section, with no blank line left before ".SH END".
    QVERIFY(ManPageTemplate::fill(QStringLiteral(".TH X 1 \"\" \"TarvoMan @VERSION@\"\n.SH FILES\n"
                                                 "@README Files@\n.SH END"),
                                  readme, QStringLiteral("0.2"), &page, &error));
    QCOMPARE(page, QStringLiteral(".TH X 1 \"\" \"TarvoMan 0.2\"\n.SH FILES\n.PP\n\\fB/etc/x\\fR\n"
                                  ".SH END"));
    // A section the README lost fails the page, naming it.
    QVERIFY(!ManPageTemplate::fill(QStringLiteral("@README Gone@"), readme, QString(), &page,
                                   &error));
    QCOMPARE(error, QStringLiteral("Gone"));
}

void TestManPage::codecsimPageListsEveryOption()
{
    QProcess codecsim;
    codecsim.start(QStringLiteral(TARVO_CODECSIM_PROGRAM), {QStringLiteral("--help")});
    // False also when the program could not be started; the limit is 20 seconds.
    QVERIFY(codecsim.waitForFinished(20000));
    const QString help = QString::fromUtf8(codecsim.readAllStandardOutput());
    QFile pageFile(QStringLiteral(TARVO_CODECSIM_PAGE));
    QVERIFY(pageFile.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(pageFile.readAll());

    // Takes the long name from an indented help line: "  -x, --some-name" gives "some-name".
    // Without the multiline option, ^ would match only at the start of the whole text.
    static const QRegularExpression option(QStringLiteral("^\\s+(?:-\\w, )?--([\\w-]+)"),
                                           QRegularExpression::MultilineOption);
    QStringList options;
    for (auto it = option.globalMatch(help); it.hasNext();)
        options << it.next().captured(1);
    // With no options found the loop below would pass without checking anything, so a minimum
    // count is required first.
    QVERIFY2(options.size() >= 9, qPrintable(help));
    for (const QString &name : std::as_const(options)) {
        // The page writes hyphens as \-, so "some-name" is looked for as "\-\-some\-name".
        const QString inPage = QStringLiteral("\\-\\-") + QString(name).replace(QLatin1Char('-'),
                                                                                QLatin1String("\\-"));
        QVERIFY2(page.contains(inPage), qPrintable(QStringLiteral("--%1 is not in the page").arg(name)));
    }
}

QTEST_GUILESS_MAIN(TestManPage)
#include "tst_manpage.moc"
