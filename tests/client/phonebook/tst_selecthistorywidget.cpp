/*
 * Checks the call-history page at three levels: the static functions that turn call data into
 * text, the page filled from a fake server's replies, and the pixels and widths of what is drawn.
 * The text functions run on tables of inputs, where each _data slot feeds the test of the same
 * name. The server tests set the reply first, then open the page or call initialize(), and wait
 * for the model before reading labels or rows. Tests that compare ages also replace the page's
 * clock before it is filled. The default locale is shared by the whole run, so a test that changes
 * it must put it back.
 */
#include "clientmain.h"
#include "phonebookfixture.h"
#include "rpcasynccallwatcher.h"
#include "phonebookdialoggeometry.h"
#include "phonebookwidget.h"
#include "programtranslations.h"
#include "selecthistorydelegate.h"
#include "selecthistorywidget.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QStandardItemModel>
#include <QTableView>
#include <QPushButton>
#include <QTest>
#include <QScopeGuard>
#include <QTranslator>

// The call-history page: the texts of its rows and details, the list
// against the fake server's "history" answers, and the row painting.
class TestSelectHistoryWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void caller_data();
    void caller();
    void ages_data();
    void ages();
    void numberType_data();
    void numberType();
    void network_data();
    void network();
    void duration_data();
    void duration();
    void release_data();
    void release();
    void line();
    void listFilledInOrder();
    void eachReplyReplacesList();
    void emptyOrFailedReply_data();
    void emptyOrFailedReply();
    void detailsFollowCurrentRow();
    void hostileRecords();
    void rowPainting();
    void textsFitInEveryLanguage_data();
    void textsFitInEveryLanguage();

private:
    static QByteArray history(const QStringList &records);
};

namespace {

// The fixed "now" for ages, in UTC like the times in the records, so that no result depends on
// when the tests run.
const QDateTime listedAt(QDate(2026, 12, 17), QTime(12, 0, 0), Qt::UTC);

// Only the name and numbers are set; the other fields keep the defaults of CallHistoryEntry.
CallHistoryEntry entryOf(const QString &name, const QStringList &numbers)
{
    CallHistoryEntry entry;
    entry.name = name;
    entry.numbers = numbers;
    return entry;
}

} // namespace

void TestSelectHistoryWidget::initTestCase()
{
    // Texts made with the default QLocale would otherwise differ between systems.
    QLocale::setDefault(QLocale::c());
}

// Wraps records into a successful reply. Fields within a record are split by "|": start time,
// direction, seconds, a text shown unchanged in the row, network, name, numbers split by commas,
// sent coding, received coding, release cause and line. A record may stop early, and the fields it
// lacks keep their defaults.
QByteArray TestSelectHistoryWidget::history(const QStringList &records)
{
    return "PARAM;return:OK;callEntry:" + PhoneBookFixture::list(records) + ";";
}

void TestSelectHistoryWidget::caller_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QString>("text");
    // The numbers decide first: without one, even a known name is not shown.
    QTest::newRow("no numbers") << "Anna" << QStringList{} << "No caller ID";
    // Only the first number is written out; ",..." stands for the rest.
    QTest::newRow("three numbers") << "Anna" << QStringList{"1", "2", "3"} << "Anna (1,...)";
    QTest::newRow("no name") << "" << QStringList{"301"} << "Unknown (301)";
}

void TestSelectHistoryWidget::caller()
{
    QFETCH(QString, name);
    QFETCH(QStringList, numbers);
    QFETCH(QString, text);
    QCOMPARE(SelectHistoryWidget::callerText(entryOf(name, numbers)), text);
}

void TestSelectHistoryWidget::ages_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("text");
    // The unit changes exactly at 60 and 3600 seconds, and fractions are dropped: 3599 seconds are
    // 59 minutes, not 60.
    QTest::newRow("59 s") << listedAt.addSecs(-59) << listedAt << "59 second(s) ago";
    QTest::newRow("60 s") << listedAt.addSecs(-60) << listedAt << "1 minute(s) ago";
    QTest::newRow("59 min 59 s") << listedAt.addSecs(-3599) << listedAt << "59 minute(s) ago";
    QTest::newRow("1 h") << listedAt.addSecs(-3600) << listedAt << "1 hour(s) ago";
    // Eleven hours before noon is 01:00 on the same date, so the age still counts in hours.
    QTest::newRow("11 h same day") << listedAt.addSecs(-11 * 3600) << listedAt << "11 hour(s) ago";
    // Only 90 seconds apart, but the date has changed, and a change of date counts in days before
    // seconds or minutes are looked at.
    QTest::newRow("across midnight")
        << QDateTime(QDate(2026, 12, 16), QTime(23, 59, 0), Qt::UTC)
        << QDateTime(QDate(2026, 12, 17), QTime(0, 0, 30), Qt::UTC) << "1 day(s) ago";
    // A start after "now", as when two clocks disagree, gives a negative count and not an empty
    // text.
    QTest::newRow("future") << listedAt.addSecs(5) << listedAt << "-5 second(s) ago";
    QTest::newRow("now") << listedAt << listedAt << "0 second(s) ago";
    // An invalid QDateTime gives an empty text, which leaves the age field of a row blank.
    QTest::newRow("unreadable") << QDateTime() << listedAt << "";
}

void TestSelectHistoryWidget::ages()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, now);
    QFETCH(QString, text);
    QCOMPARE(SelectHistoryWidget::ageText(start, now), text);
}

void TestSelectHistoryWidget::numberType_data()
{
    QTest::addColumn<QString>("network");
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<QString>("text");
    // The first two rows share algorithm 3, so here the network alone separates ISDN from
    // Telephony.
    QTest::newRow("isdn") << "isdn.1" << 3 << "ISDN";
    QTest::newRow("pots") << "pots.0" << 3 << "Telephony";
    QTest::newRow("mobile voice") << "mobile.1" << 17 << "Telephony";
    QTest::newRow("ethernet") << "eth.0" << 19 << "AoIP";
    // An empty network falls back to AoIP, as a short record shows in the list.
    QTest::newRow("empty") << "" << -1 << "AoIP";
}

void TestSelectHistoryWidget::numberType()
{
    QFETCH(QString, network);
    QFETCH(int, algorithm);
    QFETCH(QString, text);
    CallHistoryEntry entry;
    entry.network = network;
    entry.txCodec.algorithm = algorithm;
    QCOMPARE(SelectHistoryWidget::numberTypeText(entry), text);
}

void TestSelectHistoryWidget::network_data()
{
    QTest::addColumn<QString>("network");
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("options");
    QTest::addColumn<QString>("text");
    // The first port has no number; later ones show their index and a place in brackets.
    QTest::newRow("eth.0") << "eth.0" << -1 << 0 << "Ethernet";
    QTest::newRow("eth.1") << "eth.1" << -1 << 0 << "Ethernet 1 (ext)";
    // Model 14 changes only the word for eth.1; eth.2 stays "(ext)" in the next row.
    QTest::newRow("eth.1 model 14") << "eth.1" << 14 << 0 << "Ethernet 1 (aux)";
    QTest::newRow("eth.2 model 14") << "eth.2" << 14 << 0 << "Ethernet 2 (ext)";
    QTest::newRow("mobile.0") << "mobile.0" << -1 << 0 << "Mobile";
    QTest::newRow("mobile.1") << "mobile.1" << -1 << 0 << "Mobile 1 (ext)";
    // With option 0x20 the shown number is the index plus one, and the first two are "(int)":
    // mobile.1 becomes "Mobile 2 (int)" here, but "Mobile 1 (ext)" without the option.
    QTest::newRow("mobile.0 0x20") << "mobile.0" << -1 << 0x20 << "Mobile 1 (int)";
    QTest::newRow("mobile.1 0x20") << "mobile.1" << -1 << 0x20 << "Mobile 2 (int)";
    QTest::newRow("mobile.2 0x20") << "mobile.2" << -1 << 0x20 << "Mobile 3 (ext)";
    // Counted from one, so index 0 is shown as 1.
    QTest::newRow("wifi.0") << "wifi.0" << -1 << 0 << "Wi-Fi 1";
    // The index plays no part in this text: isdn.2 reads just "ISDN".
    QTest::newRow("isdn") << "isdn.2" << -1 << 0 << "ISDN";
    QTest::newRow("pots") << "pots.0" << -1 << 0 << "POTS";
    QTest::newRow("ll") << "ll.0" << -1 << 0 << "LL";
    QTest::newRow("aoip") << "aoip" << -1 << 0 << "AoIP";
    QTest::newRow("empty") << "" << -1 << 0 << "";
    QTest::newRow("unknown") << "sat.1" << -1 << 0 << "";
    // Unlike the networks with an index, "aoip" has to match as a whole; with a suffix it is
    // unknown and gives an empty text.
    QTest::newRow("aoip prefix only") << "aoip.1" << -1 << 0 << "";
}

void TestSelectHistoryWidget::network()
{
    QFETCH(QString, network);
    QFETCH(int, model);
    QFETCH(int, options);
    QFETCH(QString, text);
    QCOMPARE(SelectHistoryWidget::networkText(network, model, options), text);
}

void TestSelectHistoryWidget::duration_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "00:00:00";
    // 3725 is 1 * 3600 + 2 * 60 + 5.
    QTest::newRow("1:02:05") << 3725 << "01:02:05";
    // The text wraps after a day: 90000 - 86400 leaves 3600 seconds, shown as one hour.
    QTest::newRow("25 h") << 90000 << "01:00:00";
}

void TestSelectHistoryWidget::duration()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(SelectHistoryWidget::durationText(seconds), text);
}

void TestSelectHistoryWidget::release_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("text");
    // A missing cause counts as a normal release.
    QTest::newRow("empty") << "" << "Normal";
    // More words may follow "normal", and its case does not matter; other causes are quoted as
    // received.
    QTest::newRow("normal") << "normal call clearing" << "Normal";
    QTest::newRow("NORMAL") << "NORMAL" << "Normal";
    QTest::newRow("Normal") << "Normal" << "Normal";
    QTest::newRow("busy") << "user busy" << "Cause : [user busy]";
}

void TestSelectHistoryWidget::release()
{
    QFETCH(QString, cause);
    QFETCH(QString, text);
    QCOMPARE(SelectHistoryWidget::releaseText(cause), text);
}

void TestSelectHistoryWidget::line()
{
    QCOMPARE(SelectHistoryWidget::lineText(LineType::Audio1), QStringLiteral("1"));
    QCOMPARE(SelectHistoryWidget::lineText(LineType::Audio2), QStringLiteral("2"));
    QCOMPARE(SelectHistoryWidget::lineText(LineType::Coord), QStringLiteral("Coord"));
}

void TestSelectHistoryWidget::listFilledInOrder()
{
    PhoneBookFixture fixture;
    QVERIFY(fixture.connected());
    // The records are not in order of time: the second is older than the third. The rows must keep
    // the order of the reply.
    fixture.server.reply("LIST:callEntry",
                         history({"2026-12-17T11:59:00Z|incoming|30|10.0.0.9|isdn.1|Zoe|301,302|"
                                  "G722/16000||||audio.2",
                                  "2026-12-16T11:00:00Z|outgoing|3725|10.0.0.9|eth.0||sip:a@b|"
                                  "OPUS/48000/stereo/128000|OPUS/48000/stereo/128000|busy|coord",
                                  "2026-12-17T11:00:00Z"}));
    PhoneBookWidget dialog(&fixture.client);
    // Ages are written into the rows when the list is filled, so the clock has to be replaced
    // before the page asks for it.
    dialog.historyPage->clock = [] { return listedAt; };
    dialog.setPage(PhoneBookWidget::HistoryPage, QString());
    QVERIFY(fixture.waitForRequests("target:history", 1));
    QCOMPARE(fixture.lastRequest("target:history"),
             QByteArray("PARAM;target:history;LIST:callEntry;"));
    SelectHistoryWidget *page = dialog.historyPage;
    QTRY_COMPARE(page->model->rowCount(), 3);
    // Entries and rows must stay in step, because the current row selects the entry used for
    // dialling.
    QCOMPARE(page->entries.size(), 3);
    const QChar s(fieldSeparator);
    // A row is one string of five fields: caller, age, the record's fourth field, number type and
    // sent coding. 11:59 to 12:00 is 60 seconds, hence one minute.
    QCOMPARE(page->model->item(0)->text(),
             QStringLiteral("Zoe (301,...)") + s + "1 minute(s) ago" + s + "10.0.0.9" + s + "ISDN"
                 + s + "G.722");
    // The direction travels beside the text in its own role: 1 for incoming, 0 for outgoing, -1
    // for unknown.
    QCOMPARE(page->model->item(0)->data(SelectHistoryDelegate::directionRole).toInt(), 1);
    // The call began 25 hours earlier, on the previous date, so its age is one day.
    QCOMPARE(page->model->item(1)->text(),
             QStringLiteral("Unknown (sip:a@b)") + s + "1 day(s) ago" + s + "10.0.0.9" + s + "AoIP"
                 + s + "Opus");
    QCOMPARE(page->model->item(1)->data(SelectHistoryDelegate::directionRole).toInt(), 0);
    // A short record keeps the defaults: no numbers, no direction, no coding.
    QCOMPARE(page->model->item(2)->text(),
             QStringLiteral("No caller ID") + s + "1 hour(s) ago" + s + s + "AoIP" + s + "Invalid");
    QCOMPARE(page->model->item(2)->data(SelectHistoryDelegate::directionRole).toInt(), -1);
    // The first row is current, and "Dial" takes its call.
    QCOMPARE(page->view->currentIndex().row(), 0);
    // The details list both numbers, where the row shortens them to the first.
    QCOMPARE(page->numbersLabel->text(), QStringLiteral("301,302"));
    QCOMPARE(page->currentEntry().numbers, (QStringList{"301", "302"}));
}

void TestSelectHistoryWidget::eachReplyReplacesList()
{
    PhoneBookFixture fixture;
    QVERIFY(fixture.connected());
    fixture.server.reply("LIST:callEntry",
                         history({"2026-12-17T11:59:00Z|incoming|30|d|eth.0|A|1",
                                  "2026-12-17T11:58:00Z|incoming|30|d|eth.0|B|2"}));
    PhoneBookWidget dialog(&fixture.client);
    SelectHistoryWidget *page = dialog.historyPage;
    // Two requests without a clear in between: the page shows the last reply.
    QVERIFY(page->initialize(&fixture.client));
    QVERIFY(fixture.waitForRequests("target:history", 1));
    // The first reply has to be in the list before the server's answer is changed, or replacing it
    // would not be tested.
    QTRY_COMPARE(page->entries.size(), 2);
    fixture.server.reply("LIST:callEntry", history({"2026-12-17T11:57:00Z|outgoing|30|d|eth.0|C|3"}));
    QVERIFY(page->initialize(&fixture.client));
    // One row and not three: the new reply replaces the old rows instead of adding to them.
    QTRY_COMPARE(page->model->rowCount(), 1);
    QCOMPARE(page->entries.size(), 1);
    page->view->setCurrentIndex(page->model->index(0, 0));
    // Entries left over from the first reply would give "A" here.
    QCOMPARE(page->currentEntry().name, QStringLiteral("C"));
}

void TestSelectHistoryWidget::emptyOrFailedReply_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("empty value") << int(FakeServer::Reply) << QByteArray("PARAM;return:OK;callEntry:;");
    QTest::newRow("no value") << int(FakeServer::Reply) << QByteArray("PARAM;return:OK;");
    // The record in this reply could be read, but ERROR means that it must not be listed.
    QTest::newRow("ERROR") << int(FakeServer::Reply)
                           << QByteArray("PARAM;return:ERROR;callEntry:" "2026-12-17T11:59:00Z;");
    QTest::newRow("error frame") << int(FakeServer::ErrorFrame) << QByteArray();
}

void TestSelectHistoryWidget::emptyOrFailedReply()
{
    QFETCH(int, action);
    QFETCH(QByteArray, body);
    PhoneBookFixture fixture;
    QVERIFY(fixture.connected());
    // The action travels through the data table as an int, which needs no metatype of its own, and
    // becomes the enum again here.
    fixture.server.answer("LIST:callEntry", FakeServer::Action(action), body, -10);
    PhoneBookWidget dialog(&fixture.client);
    dialog.setPage(PhoneBookWidget::HistoryPage, QString());
    QVERIFY(fixture.waitForRequests("target:history", 1));
    // Zero rows is also the state before the reply, so the end of the watcher is what shows that
    // it was handled.
    QTRY_VERIFY(dialog.findChildren<RpcAsyncCallWatcher *>().isEmpty());
    SelectHistoryWidget *page = dialog.historyPage;
    QCOMPARE(page->model->rowCount(), 0);
    QVERIFY(!page->view->currentIndex().isValid());
    // Without a current row the details stay blank and do not show texts for a default call, such
    // as "Normal" for the release.
    QCOMPARE(page->dateTimeLabel->text(), QString());
    QCOMPARE(page->releaseLabel->text(), QString());
    QVERIFY(page->currentEntry().numbers.isEmpty());
    // "Dial" without a call still accepts; the panel reports there is no number.
    QTest::mouseClick(dialog.callButton, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The dialog hands over an entry even when there is no call; its empty number list is what
    // tells the caller.
    QVERIFY(dialog.callEntry.numbers.isEmpty());
}

void TestSelectHistoryWidget::detailsFollowCurrentRow()
{
    PhoneBookFixture fixture;
    QVERIFY(fixture.connected());
    // The three records differ in network, duration and length, so that a label not updated on a
    // change of row still shows an earlier text.
    fixture.server.reply("LIST:callEntry",
                         history({"2026-12-17T11:59:00Z|incoming|3725|d|eth.1|A|1,2|"
                                  "G722/16000|OPUS/48000/stereo/128000|user busy|audio.2",
                                  "2026-12-17T11:58:00Z|outgoing|90000|d|aoip|B|3",
                                  "2026-12-17T11:58:00Z|outgoing|5|d||C|4"}));
    PhoneBookWidget dialog(&fixture.client);
    // With model 14 the details name eth.1 "Ethernet 1 (aux)" and not "(ext)", which shows that
    // the model reaches networkText().
    dialog.deviceModel = 14;
    dialog.setPage(PhoneBookWidget::HistoryPage, QString());
    SelectHistoryWidget *page = dialog.historyPage;
    QTRY_COMPARE(page->model->rowCount(), 3);
    // The details show local time. The expected text is converted the same way, so the test holds
    // in any time zone.
    QCOMPARE(page->dateTimeLabel->text(),
             QLocale().toString(QDateTime(QDate(2026, 12, 17), QTime(11, 59), Qt::UTC).toLocalTime(),
                                QLocale::LongFormat));
    QVERIFY(!page->dateTimeLabel->text().isEmpty());
    QCOMPARE(page->durationLabel->text(), QStringLiteral("01:02:05"));
    QCOMPARE(page->numbersLabel->text(), QStringLiteral("1,2"));
    QCOMPARE(page->networkLabel->text(), QStringLiteral("Ethernet 1 (aux)"));
    QCOMPARE(page->lineLabel->text(), QStringLiteral("2"));
    QCOMPARE(page->codingTxLabel->text(), QStringLiteral("G.722"));
    // The expected text comes from the same parser, so this checks that the received coding
    // reaches its label, not how the codec is worded.
    QCOMPARE(page->codingRxLabel->text(), CodingParameters::fromText("OPUS/48000/stereo/128000").description());
    QCOMPARE(page->releaseLabel->text(), QStringLiteral("Cause : [user busy]"));
    // Texts from codecs and callers are never taken as markup.
    QCOMPARE(page->numbersLabel->textFormat(), Qt::PlainText);
    // Changing the current row updates the labels within the call, so they can be compared without
    // waiting.
    page->view->setCurrentIndex(page->model->index(1, 0));
    QCOMPARE(page->durationLabel->text(), QStringLiteral("01:00:00"));
    QCOMPARE(page->networkLabel->text(), QStringLiteral("AoIP"));
    QCOMPARE(page->releaseLabel->text(), QStringLiteral("Normal"));
    // This record ends after the numbers, so there is no coding to read.
    QCOMPARE(page->codingTxLabel->text(), QStringLiteral("Invalid"));
    // An empty network shows nothing, not the row before's text.
    page->view->setCurrentIndex(page->model->index(2, 0));
    QCOMPARE(page->networkLabel->text(), QString());
    QCOMPARE(page->lineLabel->text(), QStringLiteral("1"));
}

void TestSelectHistoryWidget::hostileRecords()
{
    PhoneBookFixture fixture;
    QVERIFY(fixture.connected());
    // The first record has a time, direction, duration, codings and line that cannot be read, a
    // number list of commas only, and more fields than a record has. The second is made of empty
    // fields alone.
    QStringList records{"not a time|sideways|99999999999|<b>dev</b>|eth.999|<i>x</i>|,,,|?x/y|/|c|audio.9|extra|more",
                        "|||||||||||||||||||||"};
    // arg() replaces every "%1" at once, so record 7 has 7 seconds, the name N7 and the number 7.
    for (int i = 0; i < 2000; ++i)
        records.append(QStringLiteral("2026-12-17T11:00:00Z|incoming|%1|d|isdn.1|N%1|%1").arg(i));
    fixture.server.reply("LIST:callEntry", history(records));
    PhoneBookWidget dialog(&fixture.client);
    dialog.historyPage->clock = [] { return listedAt; };
    dialog.setPage(PhoneBookWidget::HistoryPage, QString());
    SelectHistoryWidget *page = dialog.historyPage;
    // The two odd records keep their rows and do not stop the 2000 after them from being listed.
    QTRY_COMPARE(page->model->rowCount(), 2002);
    // Fields that do not read keep their defaults; nothing is taken as markup.
    const QChar s(fieldSeparator);
    // The two separators in a row enclose the empty age of a time that could not be read. The tags
    // stay in the text as plain characters.
    QCOMPARE(page->model->item(0)->text(),
             QStringLiteral("No caller ID") + s + s + "<b>dev</b>" + s + "AoIP" + s + "Invalid");
    QCOMPARE(page->dateTimeLabel->text(), QString());
    // 99999999999 does not fit into a 32-bit int, so the duration keeps its default of 0.
    QCOMPARE(page->durationLabel->text(), QStringLiteral("00:00:00"));
    // eth.999 has a known prefix, but an index that gets no name.
    QCOMPARE(page->networkLabel->text(), QString());
    QCOMPARE(page->currentEntry().direction, -1);
    // Rows count from 0 after the two odd records, so row 2001 belongs to i = 1999.
    QCOMPARE(page->model->item(2001)->text().section(s, 0, 0), QStringLiteral("N1999 (1999)"));
}

void TestSelectHistoryWidget::rowPainting()
{
    PhoneBookFixture fixture;
    QVERIFY(fixture.connected());
    fixture.server.reply("LIST:callEntry",
                         history({"2026-12-17T11:59:00Z|incoming|30|10.0.0.9|isdn.1|Zoe|301|G722/16000",
                                  "2026-12-17T11:00:00Z|outgoing|30|10.0.0.7|eth.0|Adam|sip:a@b|"
                                  "OPUS/48000/stereo/128000"}));
    PhoneBookWidget dialog(&fixture.client);
    dialog.historyPage->clock = [] { return listedAt; };
    dialog.resize(350, 418);
    dialog.setPage(PhoneBookWidget::HistoryPage, QString());
    dialog.show();
    // Row positions are final only once the window is shown and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    SelectHistoryWidget *page = dialog.historyPage;
    QTRY_COMPARE(page->model->rowCount(), 2);
    QTableView *view = page->view;
    // Two text lines of 18 pixels each; the search for dark text below relies on this height.
    QCOMPARE(view->rowHeight(0), 36);

    const QImage picture = view->viewport()->grab().toImage();
    // The directory is a string literal given at build time, joined to the file name by the
    // compiler. It must exist already, because QImage::save() creates none.
    QVERIFY(picture.save(QStringLiteral(TARVO_SCREENSHOT_DIR "/history-rows.png")));
    // Row 0 became current when the list was filled, so it carries the selection colour.
    // visualRect() gives viewport coordinates, which match the picture's pixels at a device pixel
    // ratio of 1.
    const QRect selected = view->visualRect(page->model->index(0, 0));
    const QRect other = view->visualRect(page->model->index(1, 0));
    // Background in the free space of the second line, right of the last cell.
    const QPoint inSelected(selected.right() - 2, selected.bottom() - 2);
    const QPoint inOther(other.right() - 2, other.bottom() - 2);
    QCOMPARE(QColor(picture.pixel(inSelected)), QColor(255, 190, 190));
    QCOMPARE(QColor(picture.pixel(inOther)), QColor(Qt::white));
    // The direction icons at the right of the first line: blue in, green out.
    const auto iconColour = [&](const QRect &cell) {
        // QRect::right() is the last column inside, so 12 columns from right - 13 end two pixels
        // before the edge. The loops include both ends for the same reason.
        const QRect icon(cell.right() - 13, cell.top() + 2, 12, 12);
        int blue = 0;
        int green = 0;
        for (int x = icon.left(); x <= icon.right(); ++x) {
            for (int y = icon.top(); y <= icon.bottom(); ++y) {
                const QColor c(picture.pixel(x, y));
                // Each comparison adds 0 or 1. The limits on blue exclude each other, so no pixel
                // counts for both colours, and blended edge pixels may count for neither.
                blue += c.blue() > 150 && c.red() < 120;
                green += c.green() > 120 && c.red() < 120 && c.blue() < 120;
            }
        }
        return blue > green ? QStringLiteral("in") : QStringLiteral("out");
    };
    QCOMPARE(iconColour(selected), QStringLiteral("in"));
    QCOMPARE(iconColour(other), QStringLiteral("out"));
    // Black text in the first line, left.
    bool dark = false;
    // One dark pixel is enough, so both loops stop at the first. The search starts 4 pixels in and
    // stays within the first line.
    for (int x = selected.left() + 4; x < selected.left() + 60 && !dark; ++x) {
        for (int y = selected.top(); y < selected.top() + 18 && !dark; ++y)
            dark = qGray(picture.pixel(x, y)) < 80;
    }
    QVERIFY(dark);

    // An item that is not five fields paints nothing, not even its background.
    page->model->item(0)->setText(QStringLiteral("broken"));
    // A new grab paints the row again; the point checked is the one that had the selection colour
    // before.
    const QImage broken = view->viewport()->grab().toImage();
    QVERIFY(QColor(broken.pixel(inSelected)) != QColor(255, 190, 190));
}

void TestSelectHistoryWidget::textsFitInEveryLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("december");
    QTest::newRow("English") << "en" << "December";
    QTest::newRow("German") << "de" << "Dezember";
    // The name of the month proves that the locale changed along with the translation. fromUtf8()
    // decodes the two bytes that the accented letter takes in UTF-8.
    QTest::newRow("French") << "fr" << QString::fromUtf8("d\u00e9cembre");
}

// At the dialog's default size, the longest age of a row and the longest
// date of the details are shown whole, in each language and its locale.
void TestSelectHistoryWidget::textsFitInEveryLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, december);
    // Has to come before the dialog is built, so that its texts are made in this language. The
    // translators returned are removed and deleted by the guard below.
    const QList<QTranslator *> translators = installInterfaceLanguage(language);
    // A desktop gives lists a font of their own, applied when the list is
    // polished: wider than the one the page is built with.
    QFont listFont = QApplication::font();
    listFont.setPointSizeF(listFont.pointSizeF() * 1.4);
    // Given a class name, setFont() changes only widgets that inherit that class; the details
    // labels keep the general font.
    QApplication::setFont(listFont, "QAbstractItemView");
    // Runs on every way out, including a failed check, so the next language starts clean. Being
    // declared before the fixture and the dialog, it runs after both are destroyed.
    const auto restore = qScopeGuard([&] {
        for (QTranslator *translator : translators) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
        QLocale::setDefault(QLocale::c());
        // font() without arguments is still the general font, since only the one for lists was
        // changed.
        QApplication::setFont(QApplication::font(), "QAbstractItemView");
    });
    // Dates in the interface's language, whatever the system's.
    QVERIFY2(SelectHistoryWidget::dateTimeText(QDateTime(QDate(2026, 12, 17), QTime(12, 0)))
                 .contains(december),
             qPrintable(SelectHistoryWidget::dateTimeText(QDateTime(QDate(2026, 12, 17), QTime(12, 0)))));
    PhoneBookFixture fixture;
    QVERIFY(fixture.connected());
    fixture.server.reply("LIST:callEntry",
                         history({"2026-12-17T11:59:00Z|incoming|30|10.0.0.9|isdn.1|Zoe|301|G722/16000"}));
    PhoneBookWidget dialog(&fixture.client);
    // Applies the default geometry before showing, since the widths below are promised for that
    // size only.
    dialog.applyGeometry(PhoneBookDialogGeometry());
    dialog.setPage(PhoneBookWidget::HistoryPage, QString());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    SelectHistoryWidget *page = dialog.historyPage;
    QTRY_COMPARE(page->model->rowCount(), 1);
    page->view->setCurrentIndex(page->model->index(0, 0));
    QVERIFY(dialog.grab().save(QStringLiteral(TARVO_SCREENSHOT_DIR "/history-%1.png").arg(language)));

    const QRect cell = page->view->visualRect(page->model->index(0, 0));
    // The first of the delegate's text cells is the one that holds the age.
    const QRect ageCell = page->delegate->textCells(cell).first();
    const QFontMetrics normal(page->view->font());
    // Shows that the wider font has reached the list; measured in a narrower one, the widths below
    // would prove little.
    QCOMPARE(page->view->font().pointSizeF(), listFont.pointSizeF());
    // The highest count of each unit, and a three-digit one for days. Context and source text must
    // match the page's own, because translate() returns the English text when it finds no entry.
    const QStringList ages{
        QCoreApplication::translate("SelectHistoryWidget", "%1 second(s) ago").arg(59),
        QCoreApplication::translate("SelectHistoryWidget", "%1 minute(s) ago").arg(59),
        QCoreApplication::translate("SelectHistoryWidget", "%1 hour(s) ago").arg(23),
        QCoreApplication::translate("SelectHistoryWidget", "%1 day(s) ago").arg(365)};
    for (const QString &age : ages)
        QVERIFY2(normal.horizontalAdvance(age) <= ageCell.width(), qPrintable(age));

    QFont bold = page->dateTimeLabel->font();
    // Measured in the label's own font, whatever style the page gave it.
    const QFontMetrics boldMetrics(bold);
    // Every month is tried, as the longest name differs by language. In 2025 the 3rd of September
    // is a Wednesday, which pairs two long names in English.
    for (int month = 1; month <= 12; ++month) {
        // Both hours keep two digits on a 12-hour clock too: 10 in the morning and 11 at night.
        for (const QTime &time : {QTime(10, 59, 59), QTime(23, 59, 59)}) {
            const QString text = SelectHistoryWidget::dateTimeText(QDateTime(QDate(2025, month, 3), time));
            page->dateTimeLabel->setText(text);
            // A new text only posts a request for layout. Delivering it now makes the label's
            // width the one that belongs to this text.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QVERIFY2(boldMetrics.horizontalAdvance(text) <= page->dateTimeLabel->contentsRect().width(),
                     qPrintable(text));
        }
    }
}

QTEST_MAIN(TestSelectHistoryWidget)
#include "tst_selecthistorywidget.moc"
