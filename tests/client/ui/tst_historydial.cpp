/*
 * Checks HistoryDial::refusal, which takes a history entry and a codec's state and returns the
 * message that stops the call, or an empty string when dialling may go ahead. Each row of
 * refusal_data becomes one run of refusal, which builds both arguments from the row and compares
 * the messages exactly.
 */
#include "callhistoryentry.h"
#include "historydial.h"

#include <QtTest>

// When a call of the history may be dialled again on a codec.
class TestHistoryDial : public QObject
{
    Q_OBJECT

private slots:
    void refusal_data();
    void refusal();
};

void TestHistoryDial::refusal_data()
{
    QTest::addColumn<int>("codecIndex");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QString>("network");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<bool>("otherBusy");
    QTest::addColumn<QString>("refusal");

    // Spelled out here rather than taken from the code under test, so a message reworded there
    // fails its rows.
    const QString noNumber = QStringLiteral("No number to dial!");
    const QString unavailable = QStringLiteral("Network not available for this codec!");
    const QString elsewhere = QStringLiteral("Connection already established on another network!");
    const QStringList number{QStringLiteral("0301234")};
    QTest::newRow("dialled") << 1 << number << "eth.0" << true << false << QString();
    QTest::newRow("codec 1 off the default network") << 1 << number << "mobile.0" << true << false << QString();
    // The number is asked for first, whatever else is wrong.
    QTest::newRow("no number") << 1 << QStringList() << "pots.0" << false << true << noNumber;
    QTest::newRow("network not offered") << 1 << number << "pots.0" << false << false << unavailable;
    // Offered, yet refused: mobile.0 is not the default network, which codec 1 may leave with
    // these same values.
    QTest::newRow("codec 2 off the default network") << 2 << number << "mobile.0" << true << false
                                                     << unavailable;
    QTest::newRow("codec 2 on the default network") << 2 << number << "eth.0" << true << true << QString();
    // Only the busy other codec sets this row apart from the accepted mobile.0 call of codec 1.
    QTest::newRow("other codec busy elsewhere") << 1 << number << "mobile.0" << true << true << elsewhere;
    QTest::newRow("other codec busy on this network") << 1 << number << "eth.0" << true << true << QString();
}

void TestHistoryDial::refusal()
{
    QFETCH(int, codecIndex);
    QFETCH(QStringList, numbers);
    QFETCH(QString, network);
    QFETCH(bool, offered);
    QFETCH(bool, otherBusy);
    QFETCH(QString, refusal);

    CallHistoryEntry entry;
    entry.numbers = numbers;
    entry.network = network;
    HistoryDial::Codec codec;
    codec.codecIndex = codecIndex;
    // The same for every row, so a row is off the default network whenever its network is not
    // eth.0.
    codec.defaultNetwork = QStringLiteral("eth.0");
    codec.networkOffered = offered;
    codec.otherCodecBusy = otherBusy;
    QCOMPARE(HistoryDial::refusal(entry, codec), refusal);
}

QTEST_GUILESS_MAIN(TestHistoryDial)
#include "tst_historydial.moc"
