/*
 * Checks how WireRecords turns a separator-joined byte list into a bounded list of strings, and
 * how it reads one short text field of a message. Both tests also compare the log: a
 * MessageRecorder made before the read shows whether data was cut off or dropped, and a complete
 * read must log nothing. The rows of records_data() feed records(), while shortText() builds its
 * own message.
 */
#include "messagerecorder.h"
#include "wirerecords.h"

#include <QTest>

// The bounded reading of the server's lists.
class TestWireRecords : public QObject
{
    Q_OBJECT

private slots:
    void records_data();
    void records();
    void shortText();
};

void TestWireRecords::records_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("maxRecords");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("logged");

    QTest::newRow("empty") << QByteArray() << 3 << QStringList() << false;
    // Empty records count neither towards the bound of 3 nor as loss.
    QTest::newRow("separators only") << QByteArray(100000, '\x1D') << 3 << QStringList() << false;
    // The literals are split after \x1D because a and b are hex digits and would otherwise join
    // the escape.
    QTest::newRow("empty records skipped") << QByteArray("\x1D" "a\x1D\x1D" "b\x1D") << 3
                                           << QStringList{"a", "b"} << false;
    QTest::newRow("exactly the bound") << QByteArray("a\x1D" "b\x1D" "c") << 3
                                       << QStringList{"a", "b", "c"} << false;
    QTest::newRow("bound, then empty ones") << QByteArray("a\x1D" "b\x1D" "c\x1D\x1D") << 3
                                            << QStringList{"a", "b", "c"} << false;
    // d and e are both lost, yet one log message is expected.
    QTest::newRow("beyond the bound") << QByteArray("a\x1D" "b\x1D" "c\x1D" "d\x1D" "e") << 3
                                      << QStringList{"a", "b", "c"} << true;
    // Only the record one byte too long is left out; b after it is still read.
    QTest::newRow("over-long record dropped")
        << QByteArray("a\x1D") + QByteArray(WireRecords::maxShortBytes + 1, 'x') + "\x1D" "b" << 3
        << QStringList{"a", "b"} << true;
    QTest::newRow("record at the length bound kept")
        << QByteArray(WireRecords::maxShortBytes, 'x') << 3
        << QStringList{QString(WireRecords::maxShortBytes, u'x')} << false;
    QTest::newRow("latin-1") << QByteArray("caf\xe9") << 3 << QStringList{QStringLiteral("caf\u00e9")}
                             << false;
}

void TestWireRecords::records()
{
    QFETCH(QByteArray, value);
    QFETCH(int, maxRecords);
    QFETCH(QStringList, expected);
    QFETCH(bool, logged);

    MessageRecorder log;
    QCOMPARE(WireRecords::records(std::string_view(value.constData(), std::size_t(value.size())),
                                  maxRecords, "list"),
             expected);
    QCOMPARE(log.matching(QStringLiteral("Client::readList(list)")).size(), logged ? 1 : 0);
}

void TestWireRecords::shortText()
{
    CommandMessage message(CommandMessage::EventKind);
    message.setField("name", std::string(WireRecords::maxShortBytes, 'n'));
    message.setField("long", std::string(WireRecords::maxShortBytes + 1, 'n'));
    MessageRecorder log;
    QCOMPARE(WireRecords::shortText(message, "name"), QString(WireRecords::maxShortBytes, u'n'));
    // Checked between the two reads, so that a message from the first cannot pass for one from the
    // second.
    QCOMPARE(log.texts(), QStringList());
    QCOMPARE(WireRecords::shortText(message, "long"), QString());
    QCOMPARE(log.matching(QStringLiteral("Client::readList(long)")).size(), 1);
}

QTEST_GUILESS_MAIN(TestWireRecords)
#include "tst_wirerecords.moc"
