/*
 * Checks how NetworkName::of turns a network id, a device model and option bits into a kind and a
 * number, and that the short text made from them is one the combo was sized for. Each row of
 * classify_data feeds one run of classify, which compares kind and number first and then the text.
 */
#include "networkname.h"
#include "tarvoabstractdevice.h"

#include <QRegularExpression>
#include <QtTest>

// The kind and number a codec's network is named by, whichever view words it.
class TestNetworkName : public QObject
{
    Q_OBJECT

private slots:
    void classify_data();
    void classify();
};

void TestNetworkName::classify_data()
{
    QTest::addColumn<QString>("network");
    QTest::addColumn<int>("model");
    QTest::addColumn<unsigned>("options");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("number");

    // Held as unsigned, like the 0u of the other rows, because QTest wants a streamed value to
    // have its column's type.
    const unsigned hardware = TarvoAbstractDevice::Hardware;
    QTest::newRow("first ethernet") << "eth.0" << 14 << 0u << int(NetworkName::Ethernet) << 0;
    QTest::newRow("auxiliary port") << "eth.1" << 14 << 0u << int(NetworkName::EthernetAux) << 1;
    QTest::newRow("third port of that model") << "eth.2" << 14 << 0u << int(NetworkName::EthernetExt) << 2;
    // The model alone decides here: eth.1 is EthernetAux on model 14 but EthernetExt on model 1,
    // with number 1 both times.
    QTest::newRow("second port elsewhere") << "eth.1" << 1 << 0u << int(NetworkName::EthernetExt) << 1;
    QTest::newRow("mobile") << "mobile.0" << 1 << 0u << int(NetworkName::Mobile) << 0;
    QTest::newRow("external modem") << "mobile.1" << 1 << 0u << int(NetworkName::MobileExt) << 1;
    // With the hardware option the numbers start at 1: mobile.0 gives 1 and mobile.2 gives 3,
    // while without it mobile.0 gives 0.
    QTest::newRow("first inner modem") << "mobile.0" << 1 << hardware << int(NetworkName::MobileInt) << 1;
    QTest::newRow("second inner modem") << "mobile.1" << 1 << hardware << int(NetworkName::MobileInt) << 2;
    QTest::newRow("modem outside") << "mobile.2" << 1 << hardware << int(NetworkName::MobileExt) << 3;
    QTest::newRow("wifi counts from 1") << "wifi.0" << 1 << 0u << int(NetworkName::Wifi) << 1;
    // The index is dropped for these kinds: isdn.2, pots.1 and ll.3 all give 0.
    QTest::newRow("isdn") << "isdn.2" << 1 << 0u << int(NetworkName::Isdn) << 0;
    QTest::newRow("pots") << "pots.1" << 1 << 0u << int(NetworkName::Pots) << 0;
    QTest::newRow("leased line") << "ll.3" << 1 << 0u << int(NetworkName::LeasedLine) << 0;
    QTest::newRow("audio over ip") << "aoip" << 1 << 0u << int(NetworkName::None) << 0;
    QTest::newRow("unknown") << "sat.1" << 1 << 0u << int(NetworkName::None) << 0;
    QTest::newRow("empty") << "" << 1 << 0u << int(NetworkName::None) << 0;
}

void TestNetworkName::classify()
{
    QFETCH(QString, network);
    QFETCH(int, model);
    QFETCH(unsigned, options);
    QFETCH(int, kind);
    QFETCH(int, number);

    const NetworkName name = NetworkName::of(network, model, options);
    QCOMPARE(int(name.kind), kind);
    QCOMPARE(name.number, number);
    // The combo is sized for the widest short forms: each name must be one
    // of them once its number is widened.
    const QString shortText = name.shortText();
    // Checked both ways: None has no text, and every other kind in the table has one.
    QCOMPARE(shortText.isEmpty(), kind == NetworkName::None);
    if (!shortText.isEmpty()) {
        QString widest = shortText;
        // A whole run of digits becomes one 9, so 2 and 12 would both look for the same entry, and
        // shortTexts has to list its numbered forms with a 9.
        widest.replace(QRegularExpression(QStringLiteral("\\d+")), QStringLiteral("9"));
        QVERIFY2(NetworkName::shortTexts().contains(widest), qPrintable(widest));
    }
}

QTEST_GUILESS_MAIN(TestNetworkName)
#include "tst_networkname.moc"
