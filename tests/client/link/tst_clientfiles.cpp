/*
 * The files the client writes for itself are checked byte for byte, read back, and then put under
 * trouble: a missing directory, a size limit standing in for a full disk, and damaged content.
 * Tests that touch the disk use a temporary directory of their own, so they share no files.
 * WindowSettingsFile is filled through its fields and then written or read, while TextFieldFile
 * has static read() and write() plus load() and save(), which keep state in the object between
 * calls. That state decides when a damaged file is copied aside and when a failure is logged, so
 * those tests keep one object throughout.
 */
#include "commandmessage.h"
#include "textfieldfile.h"
#include "windowsettingsfile.h"

#include "filesizelimit.h"
#include "messagerecorder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

namespace {

// A file that cannot be opened gives the same empty result as an empty file. The comparisons with
// expected content therefore also fail when the file is missing.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file is closed when the function returns, which flushes the buffer, so the reader under test
// finds all the bytes.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

using Write = std::function<bool(const QString &path, int version)>;

} // namespace

// Lets the function type be a column of a test table. The macro must stand outside any namespace
// and ahead of the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(Write)

// The client's own files, the window settings and the local text fields,
// and the text-field value as a request carries it.
class TestClientFiles : public QObject
{
    Q_OBJECT

private slots:
    void settingsBytes();
    void settingsRead_data();
    void settingsRead();
    void settingsWriteFailureKeepsOldFile();
    void fullDiskKeepsOldFile_data();
    void fullDiskKeepsOldFile();
    void textFieldPath_data();
    void textFieldPath();
    void textFieldBytes();
    void textFieldRead();
    void damagedTextFieldFile_data();
    void damagedTextFieldFile();
    void textFieldSaveFailureLoggedOnChange();
};

// Pins the format to the byte, including the indentation and the missing newline at the end. The
// attribute is spelled wigth in the file, and settingsRead() expects the same spelling, so
// correcting it would make sizes already saved unreadable.
void TestClientFiles::settingsBytes()
{
    QTemporaryDir dir;
    WindowSettingsFile file;
    // The order is state, x, y, width, height, as the expected element shows. The dialog is left
    // alone, so its line holds the defaults 350, 418 and -1.
    file.mainWindow = {2, 10, -8, 800, 600};
    const QString path = dir.filePath(QStringLiteral("TarvoManClt.Settings.xml"));
    QVERIFY(file.write(path));
    QCOMPARE(readAll(path), QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                                       "<settings version=\"1\">\n"
                                       "  <windows>\n"
                                       "    <mainWindow state=\"2\" x=\"10\" y=\"-8\" wigth=\"800\" height=\"600\"/>\n"
                                       "    <phoneBookDialog wigth=\"350\" height=\"418\" nameColWidth=\"-1\"/>\n"
                                       "  </windows>\n"
                                       "</settings>"));
}

// Each flag says whether a value was found, which the value alone cannot: 0 is a real state as
// well as the default. Refused values must also stay out of the fields, so the rows list the
// defaults for them.
void TestClientFiles::settingsRead_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("found");   // size position state dialogSize nameColWidth
    QTest::addColumn<QList<int>>("values"); // width height x y state dialog w h col

    // An empty windows element inside an unknown one comes first. A reader that took the first
    // windows element at any depth would find nothing.
    const QByteArray head = "<?xml version=\"1.0\"?><settings version=\"1\"><other><windows/></other><windows>";
    const QByteArray tail = "</windows></settings>";
    QTest::newRow("all") << head + "<mainWindow state=\"2\" x=\"5\" y=\"6\" wigth=\"700\" height=\"500\"/>"
                                   "<phoneBookDialog wigth=\"500\" height=\"600\" nameColWidth=\"90\"/>" + tail
                         << "11111" << QList<int>{700, 500, 5, 6, 2, 500, 600, 90};
    // A negative x drops the position as a pair, so the valid y of 6 is not used either. Size and
    // state are still taken.
    QTest::newRow("x -8: resized, not moved")
        << head + "<mainWindow state=\"0\" x=\"-8\" y=\"6\" wigth=\"700\" height=\"500\"/>" + tail << "10100"
        << QList<int>{700, 500, 0, 0, 0, 350, 418, -1};
    // A main window without a usable size is ignored as a whole, even though its state and
    // position are valid.
    QTest::newRow("width 0: nothing") << head + "<mainWindow state=\"2\" x=\"5\" y=\"6\" wigth=\"0\" height=\"500\"/>"
                                               + tail
                                      << "00000" << QList<int>{0, 0, 0, 0, 0, 350, 418, -1};
    // A bad state costs only itself: size and position are still found.
    QTest::newRow("state not a number") << head + "<mainWindow state=\"max\" x=\"5\" y=\"6\" wigth=\"7\" height=\"5\"/>"
                                                 + tail
                                        << "11000" << QList<int>{7, 5, 5, 6, 0, 350, 418, -1};
    QTest::newRow("\"width\" is not the file's word")
        << head + "<phoneBookDialog width=\"500\" height=\"600\" nameColWidth=\"90\"/>" + tail << "00000"
        << QList<int>{0, 0, 0, 0, 0, 350, 418, -1};
    // As with the main window, an unusable size also drops what stands beside it, here the column
    // width of 90.
    QTest::newRow("dialog height 0") << head + "<phoneBookDialog wigth=\"500\" height=\"0\" nameColWidth=\"90\"/>" + tail
                                     << "00000" << QList<int>{0, 0, 0, 0, 0, 350, 418, -1};
    // A width of -1 is what write() puts out for a column that was never set, so it reads back as
    // not found while the dialog size is taken.
    QTest::newRow("column width -1") << head + "<phoneBookDialog wigth=\"200\" height=\"300\" nameColWidth=\"-1\"/>" + tail
                                     << "00010" << QList<int>{0, 0, 0, 0, 0, 200, 300, -1};
    QTest::newRow("other version") << QByteArray("<settings version=\"2\"><windows><mainWindow state=\"2\" x=\"5\" "
                                                 "y=\"6\" wigth=\"700\" height=\"500\"/></windows></settings>")
                                   << "00000" << QList<int>{0, 0, 0, 0, 0, 350, 418, -1};
    QTest::newRow("not XML") << QByteArray("garbage") << "00000" << QList<int>{0, 0, 0, 0, 0, 350, 418, -1};
}

void TestClientFiles::settingsRead()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, found);
    QFETCH(QList<int>, values);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.xml"));
    QVERIFY(writeAll(path, content));
    WindowSettingsFile file;
    const WindowSettingsFile::Found read = file.read(path);
    // The casts turn the flags into the digits 1 and 0, in the order that the found column uses.
    const QString flags = QStringLiteral("%1%2%3%4%5")
                              .arg(int(read.size))
                              .arg(int(read.position))
                              .arg(int(read.state))
                              .arg(int(read.dialogSize))
                              .arg(int(read.nameColWidth));
    QCOMPARE(flags, found);
    const QList<int> got{file.mainWindow.width,          file.mainWindow.height,         file.mainWindow.x,
                         file.mainWindow.y,              file.mainWindow.state,          file.phoneBookDialog.width,
                         file.phoneBookDialog.height,    file.phoneBookDialog.nameColWidth};
    QCOMPARE(got, values);
}

// The directory named missing does not exist and write() does not create it, so the call has to
// return false.
void TestClientFiles::settingsWriteFailureKeepsOldFile()
{
    QTemporaryDir dir;
    WindowSettingsFile file;
    QVERIFY(!file.write(dir.filePath(QStringLiteral("missing/TarvoManClt.Settings.xml"))));
}

// The three ways of writing share one test body through a function that takes a path and a version
// number. The body limits the file size to the length of version 1, so version 2 must be longer,
// or it would fit and the expected failure would not come.
void TestClientFiles::fullDiskKeepsOldFile_data()
{
    QTest::addColumn<Write>("write");
    // Each version is longer than the one before.
    QTest::newRow("window settings") << Write([](const QString &path, int version) {
        WindowSettingsFile file;
        // Three more digits in one attribute are enough to make the second file longer.
        file.mainWindow.width = version == 1 ? 10 : 10000;
        return file.write(path);
    });
    QTest::newRow("text fields") << Write([](const QString &path, int version) {
        TextFieldFile::DeviceTexts texts;
        texts.insert(3, {QString(version * 40, QLatin1Char('a')), QString()});
        return TextFieldFile::write(path, texts);
    });
    // Goes through save() on an object instead of the static write(). The object is new for each
    // call, so no earlier failure or load plays a part.
    QTest::newRow("text fields through the window's save") << Write([](const QString &path, int version) {
        TextFieldFile file;
        TextFieldFile::DeviceTexts texts;
        texts.insert(3, {QString(version * 40, QLatin1Char('a')), QString()});
        return file.save(path, texts);
    });
}

// Writing straight into the file would empty it before the disk runs full. The old content can
// survive only if the new one is completed elsewhere before it takes the old one's place.
void TestClientFiles::fullDiskKeepsOldFile()
{
    QFETCH(Write, write);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file.xml"));
    QVERIFY(write(path, 1));
    const QByteArray before = readAll(path);
    {
        // Keeps the failure's log line out of the output.
        const MessageRecorder log;
        // Version 1 would just fit under this limit and version 2 does not. The limit must end
        // with this block, or the later write would fail too.
        FileSizeLimit full(quint64(before.size()));
        // Without an active limit the write would succeed, and the next check would blame the
        // wrong code.
        QVERIFY(full.isActive());
        QVERIFY(!write(path, 2));
    }
    QCOMPARE(readAll(path), before);
    // A failed write must not leave a partly written helper file beside the real one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("file.xml")});
    // Room again: the write lands.
    QVERIFY(write(path, 2));
    QVERIFY(readAll(path).size() > before.size());
}

// The name is split at its first dot, not its last: site.main.xml becomes site, TextFields and
// main.xml. A name without a dot keeps the dot that would have come before the suffix. When a
// directory is given, only the file name of the configuration is used.
void TestClientFiles::textFieldPath_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("path");

    QTest::newRow("two dots") << "/cfg/site.main.xml" << "" << "/cfg/site.TextFields.main.xml";
    QTest::newRow("default") << "/opt/t/TarvoManClt.xml" << "" << "/opt/t/TarvoManClt.TextFields.xml";
    QTest::newRow("no dot") << "/cfg/clientconf" << "" << "/cfg/clientconf.TextFields.";
    QTest::newRow("in a directory of its own")
        << "/etc/t/site.main.xml" << "/home/u/.local/share/t" << "/home/u/.local/share/t/site.TextFields.main.xml";
}

void TestClientFiles::textFieldPath()
{
    QFETCH(QString, config);
    QFETCH(QString, directory);
    QFETCH(QString, path);
    QCOMPARE(TextFieldFile::pathFor(config, directory), path);
}

// Device 3 has no text and gets no element, and a codec without text is left out in the same way.
// Markup characters are escaped, the accented letters take two bytes each in UTF-8, and the
// newline inside the text stays as it is, with no indentation added around it.
void TestClientFiles::textFieldBytes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.xml"));
    TextFieldFile::DeviceTexts texts;
    texts.insert(5, {QString(), QStringLiteral("Studio <B> & \u00e9t\u00e9\nline 2")});
    texts.insert(3, {QString(), QString()});
    texts.insert(9, {QStringLiteral("one"), QStringLiteral("two")});
    QVERIFY(TextFieldFile::write(path, texts));
    QCOMPARE(readAll(path), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       "<settings version=\"1\">\n"
                                       "  <devices>\n"
                                       "    <device id=\"5\">\n"
                                       "      <codec index=\"2\">Studio &lt;B&gt; &amp; \xc3\xa9t\xc3\xa9\nline 2</codec>\n"
                                       "    </device>\n"
                                       "    <device id=\"9\">\n"
                                       "      <codec index=\"1\">one</codec>\n"
                                       "      <codec index=\"2\">two</codec>\n"
                                       "    </device>\n"
                                       "  </devices>\n"
                                       "</settings>"));
    const QMap<unsigned, TextFieldFile::Read> back = TextFieldFile::read(path);
    QCOMPARE(back.keys(), (QList<unsigned>{5, 9}));
    QCOMPARE(back.value(5).texts.codec2, texts.value(5).codec2);
    // The flag tells a codec that is not in the file from one whose text is empty.
    QVERIFY(!back.value(5).has1);
}

// Ids that are 0 or not numbers are dropped together with their texts, and so is codec index 3.
// The text is assigned by its index and not by its position, and the character reference &#10;
// arrives as a newline.
void TestClientFiles::textFieldRead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.xml"));
    QVERIFY(writeAll(path, "<settings version=\"1\"><devices>"
                           "<device id=\"0\"><codec index=\"1\">zero</codec></device>"
                           "<device id=\"x\"><codec index=\"1\">x</codec></device>"
                           "<device id=\"4\"><codec index=\"3\">three</codec><codec index=\"1\">a&#10;b</codec>"
                           "<other/></device>"
                           "</devices></settings>"));
    const QMap<unsigned, TextFieldFile::Read> back = TextFieldFile::read(path);
    QCOMPARE(back.keys(), QList<unsigned>{4});
    QCOMPARE(back.value(4).texts.codec1, QStringLiteral("a\nb"));
    QVERIFY(back.value(4).has1);
    QVERIFY(!back.value(4).has2);
}

void TestClientFiles::damagedTextFieldFile_data()
{
    QTest::addColumn<QByteArray>("damaged");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("four");      // device 4's text as read, the damaged one
    QTest::addColumn<QList<unsigned>>("kept"); // devices whose texts reach the next file

    QTest::newRow("unescaped ampersand")
        << QByteArray("Salt & pepper") << QStringLiteral("line 6, column")
        << QStringLiteral("Salt & pepper") << QList<unsigned>{3, 4, 5, 8};
    // F6 is the Latin-1 code of o with diaeresis. The byte must come back as that letter, which
    // takes the two bytes C3 B6 in UTF-8.
    QTest::newRow("Latin-1 byte") << QByteArray("K\xf6ln") << QStringLiteral("line 6, column")
                                  << QString::fromUtf8("K\xc3\xb6ln") << QList<unsigned>{3, 4, 5, 8};
    // What no mending reads stays in the copy only.
    QTest::newRow("unclosed element") << QByteArray("<b>bold") << QStringLiteral("line ")
                                      << QString() << QList<unsigned>{3};
}

// Follows one damaged file through load() and two saves. The first save has to put the original
// aside before it replaces it, and has to carry over texts that no panel shows.
void TestClientFiles::damagedTextFieldFile()
{
    QFETCH(QByteArray, damaged);
    QFETCH(QString, where);
    QFETCH(QString, four);
    QFETCH(QList<unsigned>, kept);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.xml"));
    const QByteArray original = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<settings version=\"1\">\n"
                                "  <devices>\n"
                                "    <device id=\"3\"><codec index=\"1\">before</codec></device>\n"
                                "    <device id=\"4\">\n"
                                "      <codec index=\"1\">" + damaged + "</codec>\n"
                                "    </device>\n"
                                "    <device id=\"5\"><codec index=\"2\">after</codec></device>\n"
                                "    <device id=\"8\"><codec index=\"1\">no panel</codec></device>\n"
                                "  </devices>\n"
                                "</settings>";
    QVERIFY(writeAll(path, original));

    MessageRecorder log;
    TextFieldFile file;
    // load() is used instead of the static read() because the object must remember that the file
    // was not read whole; the save below relies on it.
    const QMap<unsigned, TextFieldFile::Read> read = file.load(path);
    // Passing both values to one arg() call replaces the markers in a single pass, so a percent
    // sign in the path could not be taken for a marker.
    QCOMPARE(log.logged(QStringLiteral(" warn  \"Client::readTextFields(filename=%1) XML error at %2")
                            .arg(path, where))
                 .size(),
             1);
    QCOMPARE(read.value(3).texts.codec1, QStringLiteral("before"));
    QCOMPARE(read.value(4).texts.codec1, four);

    // The window has panels 3, 4 and 5; only 3 was edited.
    TextFieldFile::DeviceTexts shown;
    shown.insert(3, {QStringLiteral("edited"), QString()});
    shown.insert(4, {four, QString()});
    // Panels 4 and 5 hand back what was read. In the row that cannot be mended this is no text at
    // all, so neither device is written and only device 3 remains.
    shown.insert(5, {QString(), read.value(5).texts.codec2});
    QVERIFY(file.save(path, shown));
    // The copy must match the original bytes, damage included, since it is the only place left for
    // texts that could not be read.
    QCOMPARE(readAll(path + QStringLiteral(".bak")), original);
    QCOMPARE(log.matching(QStringLiteral("kept the file that was not read whole as %1.bak").arg(path)).size(), 1);
    const QMap<unsigned, TextFieldFile::Read> back = TextFieldFile::read(path);
    QCOMPARE(back.keys(), kept);
    QCOMPARE(back.value(3).texts.codec1, QStringLiteral("edited"));
    // Device 8 has no panel and is missing from shown, so it can only come from the loaded file.
    // Its presence marks the rows whose damage was mended, where devices 4 and 5 must have kept
    // their texts too.
    if (kept.contains(8)) {
        QCOMPARE(back.value(4).texts.codec1, four);
        QCOMPARE(back.value(5).texts.codec2, QStringLiteral("after"));
        QCOMPARE(back.value(8).texts.codec1, QStringLiteral("no panel"));
    }

    // The copy is made once: the next save leaves it alone.
    shown[3].codec1 = QStringLiteral("again");
    QVERIFY(file.save(path, shown));
    // By now the file itself is the mended one. Copying it again would overwrite the original in
    // the .bak file and lose the unread texts for good.
    QCOMPARE(readAll(path + QStringLiteral(".bak")), original);
    // Device 8 has to survive the second save as well, so the carried-over texts must not be used
    // up by the first.
    QCOMPARE(TextFieldFile::read(path).keys(), kept);
}

// Messages follow the change of state, not the single call: three failures in a row log one
// warning, and two successes after them log one line that the file is written again.
void TestClientFiles::textFieldSaveFailureLoggedOnChange()
{
    QTemporaryDir dir;
    const QString unwritable = dir.filePath(QStringLiteral("missing/t.xml"));
    TextFieldFile::DeviceTexts texts;
    texts.insert(3, {QStringLiteral("a"), QString()});
    MessageRecorder log;
    // The same object has to be used for all the saves, because it remembers whether the last one
    // failed.
    TextFieldFile file;
    for (int attempt = 0; attempt < 3; ++attempt)
        QVERIFY(!file.save(unwritable, texts));
    QVERIFY(file.isFailing());
    QCOMPARE(log.logged(QStringLiteral(" warn  \"Client::writeTextFields(filename=%1, error=")
                            .arg(unwritable))
                 .size(),
             1);
    // Counts all messages, so a repeated failure under some other wording would show up as well.
    QCOMPARE(log.texts().size(), 1);

    // Creating the missing directory removes the cause, so the next save of the same path
    // succeeds.
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("missing"))));
    QVERIFY(file.save(unwritable, texts));
    QVERIFY(file.save(unwritable, texts));
    QVERIFY(!file.isFailing());
    QCOMPARE(log.logged(QStringLiteral(" info  \"Client::writeTextFields(filename=%1) written again")
                            .arg(unwritable))
                 .size(),
             1);
    QCOMPARE(log.texts().size(), 2);
}

// As the test class is defined in this source file, its moc code is included below.
QTEST_MAIN(TestClientFiles)
#include "tst_clientfiles.moc"
