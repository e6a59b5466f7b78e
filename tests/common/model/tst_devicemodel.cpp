/*
 * Checks how network text such as isdn.1 converts to a number and back, then how a
 * TarvoAbstractDevice keeps its state and owns its connections. Recording subclasses of the
 * connection and the device write to one shared journal before they pass a call on to their base
 * class, so a test can compare the exact order of events. The journal is emptied before each test,
 * and again inside tests that want to see only the last step. A connection the device accepts is
 * later detached and deleted by it, while a refused one stays with its creator.
 */
#include "networkid.h"
#include "tarvoabstractdevice.h"
#include "tarvoaudioconnection.h"
#include "tarvodataconnection.h"

#include <QtTest>

namespace {

// Everything the connections and the device report, in order.
QStringList journal;

// Writes its id on attach, detach and destruction. The journal then shows both which connection
// was touched and whether it was detached before it was deleted.
class CountingConnection : public TarvoAudioConnection
{
public:
    CountingConnection(int line, int connectionId, const QString &onNetwork = QStringLiteral("isdn.1"))
        : TarvoAudioConnection(line)
    {
        // Id and network are plain fields set after the base constructor has run. They must hold
        // their values before addConnection, which refuses a connection with id -1 or an empty
        // network.
        id = connectionId;
        network = onNetwork;
    }
    // The derived destructor runs before the base one, so id is still readable here.
    ~CountingConnection() override { journal << QStringLiteral("destroy %1").arg(id); }
    void attach(TarvoAbstractDevice *owner) override
    {
        // The entry is written before the base call, so anything the base call journals in turn
        // would come after it.
        journal << QStringLiteral("attach %1").arg(id);
        TarvoAudioConnection::attach(owner);
    }
    void detach() override
    {
        journal << QStringLiteral("detach %1").arg(id);
        TarvoAudioConnection::detach();
    }
};

// Records every virtual setter, as a program's subclass would react to it.
class CountingDevice : public TarvoAbstractDevice
{
public:
    using TarvoAbstractDevice::TarvoAbstractDevice;

    // The int setters share note(), which journals the name and then forwards the value. The
    // setters with other argument types write their entry themselves.
    void setDeviceModel(int model) override { note("model", model); }
    void setDeviceState(int state) override { note("state", state); }
    void setDefaultNetwork(const QString &network) override
    {
        journal << "set defaultNetwork";
        // The qualified call is needed: an unqualified one would dispatch back to this override
        // and recurse without end.
        TarvoAbstractDevice::setDefaultNetwork(network);
    }
    void setSecondaryNetwork(const QString &network) override
    {
        journal << "set secondaryNetwork";
        TarvoAbstractDevice::setSecondaryNetwork(network);
    }
    void setAvailableNetworks(const QStringList &networks) override
    {
        journal << "set availableNetworks";
        TarvoAbstractDevice::setAvailableNetworks(networks);
    }
    void setCodecMode(int mode) override { note("codecMode", mode); }
    void setDstreamMode(int enabled) override { note("dstreamMode", enabled); }
    void setSipRegistration(int account, bool registered, const QString &error) override
    {
        journal << "set sip";
        TarvoAbstractDevice::setSipRegistration(account, registered, error);
    }

private:
    void note(const char *what, int value)
    {
        journal << QStringLiteral("set %1").arg(QLatin1String(what));
        // Picks the base setter by comparing the text of the name. The final else takes every name
        // not matched above, so a new int setter needs its own branch before it, or its value
        // would end up in dstreamMode.
        if (qstrcmp(what, "model") == 0)
            TarvoAbstractDevice::setDeviceModel(value);
        else if (qstrcmp(what, "state") == 0)
            TarvoAbstractDevice::setDeviceState(value);
        else if (qstrcmp(what, "codecMode") == 0)
            TarvoAbstractDevice::setCodecMode(value);
        else
            TarvoAbstractDevice::setDstreamMode(value);
    }
};

} // namespace

class TestDeviceModel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function and each data row, so entries left by one
    // test, including those from destructors at its end, don't reach the next.
    void init() { journal.clear(); }

    void networkIdFromText_data();
    void networkIdFromText();
    void networkIdToText_data();
    void networkIdToText();
    void networkIdRoundTrip();

    void constructedState();
    void setters();
    void addConnectionRefusals();
    void addAndRemove();
    void findConnections();
    void codecAudioConnection();
    void resetDropsConnectionsQuietly();
    void destructorDeletesConnections();
};

void TestDeviceModel::networkIdFromText_data()
{
    // The id is the type plus the index: mobile.2 is 0x500 + 2 = 0x502. The type column is
    // separate because some bad indexes spoil the id but leave the type readable.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("type");

    QTest::newRow("aoip") << "aoip" << 0x000 << 0x000;
    QTest::newRow("eth.1") << "eth.1" << 0x101 << 0x100;
    QTest::newRow("pots.3") << "pots.3" << 0x203 << 0x200;
    QTest::newRow("isdn.1") << "isdn.1" << 0x301 << 0x300;
    QTest::newRow("ll.2") << "ll.2" << 0x402 << 0x400;
    QTest::newRow("mobile.2") << "mobile.2" << 0x502 << 0x500;
    QTest::newRow("wifi.255") << "wifi.255" << 0x6FF << 0x600;
    // The index is read as decimal, so 07 gives 7.
    QTest::newRow("leading zero") << "mobile.07" << 0x507 << 0x500;
    // A known prefix with its dot is enough for a valid id. An index that can't be read as a
    // number counts as 0, so this row and the next two all give 0x100.
    QTest::newRow("nothing after dot") << "eth." << 0x100 << 0x100;
    QTest::newRow("index not a number") << "eth.x" << 0x100 << 0x100;
    QTest::newRow("second dot") << "eth.1.2" << 0x100 << 0x100;
    // Without an exact, lower-case match of the prefix, both id and type are 0xFFFF. For aoip the
    // whole text must match, as it takes no index.
    QTest::newRow("empty") << "" << 0xFFFF << 0xFFFF;
    QTest::newRow("upper-case aoip") << "AOIP" << 0xFFFF << 0xFFFF;
    QTest::newRow("aoip with index") << "aoip.1" << 0xFFFF << 0xFFFF;
    QTest::newRow("prefix without dot") << "eth" << 0xFFFF << 0xFFFF;
    QTest::newRow("longer prefix") << "ethernet.1" << 0xFFFF << 0xFFFF;
    QTest::newRow("upper-case prefix") << "ISDN.1" << 0xFFFF << 0xFFFF;
    // Indexes outside 8 bits must not spill into the type bits.
    QTest::newRow("index 256") << "eth.256" << 0xFFFF << 0x100;
    // 300 is 0x12C, and 0x100 + 0x12C would be 0x22C, which reads as pots with index 44. The id is
    // therefore invalid, while the type still comes from the prefix.
    QTest::newRow("index 300 is no pots") << "eth.300" << 0xFFFF << 0x100;
    // Added unchecked, -1 would turn 0x300 into 0x2FF, the id of pots.255.
    QTest::newRow("negative index") << "isdn.-1" << 0xFFFF << 0x300;
}

void TestDeviceModel::networkIdFromText()
{
    QFETCH(QString, text);
    QFETCH(int, id);
    QFETCH(int, type);
    // The leading :: is required, because inside the class the plain name finds the test slot of
    // the same name.
    QCOMPARE(::networkIdFromText(text), id);
    QCOMPARE(networkTypeFromText(text), type);
    // The index is the low byte of the id even when the id is invalid, so 0xFFFF gives 255 and not
    // 0. Callers have to check the id or type first.
    QCOMPARE(networkIndexFromText(text), id & 0xFF);
}

void TestDeviceModel::networkIdToText_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("type");

    QTest::newRow("aoip") << 0x000 << "aoip" << 0x000;
    // The index is dropped for aoip, so 0x005 and 0x000 give the same text.
    QTest::newRow("aoip ignores index") << 0x005 << "aoip" << 0x000;
    QTest::newRow("eth.0") << 0x100 << "eth.0" << 0x100;
    QTest::newRow("isdn.1") << 0x301 << "isdn.1" << 0x300;
    QTest::newRow("wifi.255") << 0x6FF << "wifi.255" << 0x600;
    // Types run up to 0x600. An unknown type gives empty text and type 0xFFFF.
    QTest::newRow("type 7") << 0x701 << "" << 0xFFFF;
    QTest::newRow("invalid") << 0xFFFF << "" << 0xFFFF;
    // Bits above the type are masked off: 0x1101 is treated as 0x101.
    QTest::newRow("bits above the type") << 0x1101 << "eth.1" << 0x100;
    // The row expects the same as for 0xFFFF. Its index is -1 & 0xFF = 255.
    QTest::newRow("negative") << -1 << "" << 0xFFFF;
}

void TestDeviceModel::networkIdToText()
{
    QFETCH(int, id);
    QFETCH(QString, text);
    QFETCH(int, type);
    QCOMPARE(::networkIdToText(id), text);
    QCOMPARE(networkTypeOf(id), type);
    QCOMPARE(networkIndexOf(id), id & 0xFF);
}

void TestDeviceModel::networkIdRoundTrip()
{
    // Types are 0x100 apart, which leaves room for indexes 0 to 255. The list takes both ends of
    // that range and the step from one digit to two.
    for (int type = NetworkType::Ethernet; type <= NetworkType::Wifi; type += 0x100) {
        for (int index : {0, 1, 9, 10, 255}) {
            const int id = type + index;
            QCOMPARE(::networkIdFromText(::networkIdToText(id)), id);
        }
    }
    // Checked apart from the loop because only index 0 survives the trip: 0x005 becomes aoip and
    // comes back as 0x000.
    QCOMPARE(::networkIdFromText(::networkIdToText(NetworkType::Aoip)), int(NetworkType::Aoip));
}

void TestDeviceModel::constructedState()
{
    TarvoAbstractDevice device(12);
    QCOMPARE(device.id, 12);
    // These start values matter beyond construction, since reset() has to bring the same ones
    // back.
    QCOMPARE(device.deviceModel, -1);
    QCOMPARE(device.deviceState, -3);
    QCOMPARE(device.codecMode, int(CodecMode::Unknown));
    QCOMPARE(device.dstreamMode, 0);
    QCOMPARE(device.codec1.index, 1);
    QCOMPARE(device.codec2.index, 2);
    QCOMPARE(device.codec1.name, QStringLiteral("NO NAME"));
    // Codecs and SIP registrations point back to the device that holds them.
    QCOMPARE(device.codec2.device, &device);
    QCOMPARE(device.codec1.coding.algorithm, int(CodingAlgorithm::Invalid));
    QCOMPARE(device.sipRegistration1.account, 1);
    QCOMPARE(device.sipRegistration2.account, 2);
    QCOMPARE(device.sipRegistration2.device, &device);
    QVERIFY(!device.sipRegistration1.registered);
    QVERIFY(device.connections.isEmpty());
}

void TestDeviceModel::setters()
{
    TarvoAbstractDevice device(1);
    device.setDeviceModel(3);
    device.setDeviceState(0);
    device.setDefaultNetwork(QStringLiteral("isdn.1"));
    device.setSecondaryNetwork(QStringLiteral("eth.1"));
    device.setAvailableNetworks({QStringLiteral("isdn.1"), QStringLiteral("eth.1")});
    device.setCodecMode(CodecMode::Double);
    device.setDstreamMode(1);
    QCOMPARE(device.deviceModel, 3);
    QCOMPARE(device.deviceState, 0);
    QCOMPARE(device.defaultNetwork, QStringLiteral("isdn.1"));
    QCOMPARE(device.secondaryNetwork, QStringLiteral("eth.1"));
    QCOMPARE(device.availableNetworks.size(), 2);
    QCOMPARE(device.codecMode, int(CodecMode::Double));
    QCOMPARE(device.dstreamMode, 1);

    device.setSipRegistration(1, true, QString());
    device.setSipRegistration(2, false, QStringLiteral("123-not registered"));
    QVERIFY(device.sipRegistration1.registered);
    QVERIFY(!device.sipRegistration2.registered);
    QCOMPARE(device.sipRegistration2.error, QStringLiteral("123-not registered"));

    // Only accounts 1 and 2 exist.
    device.setSipRegistration(3, false, QStringLiteral("x"));
    // The values differ from what is stored, so a write that landed in account 1 or 2 by mistake
    // would show in the checks below.
    device.setSipRegistration(0, false, QStringLiteral("x"));
    QVERIFY(device.sipRegistration1.registered);
    QCOMPARE(device.sipRegistration1.error, QString());
    QCOMPARE(device.sipRegistration2.error, QStringLiteral("123-not registered"));

    device.sipRegistration2.clear();
    QVERIFY(device.sipRegistration2.error.isEmpty());
}

void TestDeviceModel::addConnectionRefusals()
{
    TarvoAbstractDevice device(1);
    // Allocated with new because the device deletes what it accepts.
    auto *first = new CountingConnection(0, 4);
    QVERIFY(device.addConnection(first));
    QCOMPARE(first->device, &device);

    QVERIFY(!device.addConnection(nullptr));

    // A refused connection stays the caller's: neither attached nor deleted.
    CountingConnection noId(0, -1);
    // Each of the three breaks one rule: no id, no network, or an id already in use. The last has
    // another line and network, which shows that the id alone decides.
    CountingConnection noNetwork(0, 5, QString());
    CountingConnection sameId(1, 4, QStringLiteral("eth.1"));
    // These live on the stack, so a device that kept or deleted one would cause a double delete.
    for (CountingConnection *refused : {&noId, &noNetwork, &sameId}) {
        QVERIFY(!device.addConnection(refused));
        QCOMPARE(refused->device, nullptr);
    }
    QCOMPARE(device.connections.size(), 1);
    QCOMPARE(device.findConnection(4), first);
    // The lone entry shows that attach() was not even tried on the refused ones.
    QCOMPARE(journal, QStringList({"attach 4"}));
}

void TestDeviceModel::addAndRemove()
{
    {
        TarvoAbstractDevice device(1);
        // Set before addConnection, so the audio connection must come out of it with doubleCodec
        // set.
        device.codecMode = CodecMode::Double;
        auto *audio = new CountingConnection(0, 8);
        QVERIFY(device.addConnection(audio));
        QVERIFY(audio->doubleCodec);
        QVERIFY(device.addConnection(new CountingConnection(1, 2)));

        // Removing an unknown id changes nothing.
        device.removeConnection(99);
        QCOMPARE(device.connections.size(), 2);

        // This also deletes the object, so the audio pointer must not be used afterwards.
        device.removeConnection(8);
        QCOMPARE(device.connections.keys(), QList<int>({2}));
        QCOMPARE(device.findConnection(8), nullptr);
        QCOMPARE(journal, QStringList({"attach 8", "attach 2", "detach 8", "destroy 8"}));
        journal.clear();
    }
    // The inner scope has ended, so the device's destructor has already run and handled the
    // connection still left.
    QCOMPARE(journal, QStringList({"detach 2", "destroy 2"}));
}

void TestDeviceModel::findConnections()
{
    TarvoAbstractDevice device(1);
    auto *audio9 = new CountingConnection(0, 9, QStringLiteral("eth.1"));
    auto *audio5 = new CountingConnection(0, 5, QStringLiteral("isdn.1"));
    auto *data3 = new TarvoDataConnection;
    // Gives the data connection its id and network, which addConnection demands.
    data3->setup(3, QStringLiteral("mobile.1"), CommStatus::Connecting);
    QVERIFY(device.addConnection(audio9));
    QVERIFY(device.addConnection(audio5));
    QVERIFY(device.addConnection(data3));

    QCOMPARE(device.findConnection(9), audio9);
    // With several of one kind the lowest id wins, not the first added: 5 is found although 9 went
    // in before it.
    QCOMPARE(device.findConnectionByKind(CommLink::Audio), audio5);
    QCOMPARE(device.findConnectionByKind(CommLink::Data), data3);
    QCOMPARE(device.findConnectionByKind(CommLink::CoordLine), nullptr);
    QCOMPARE(device.findConnectionByNetwork(CommLink::Audio, QStringLiteral("eth.1")), audio9);
    // Kind and network must both match. The only connection on mobile.1 is a data one.
    QCOMPARE(device.findConnectionByNetwork(CommLink::Audio, QStringLiteral("mobile.1")), nullptr);
    QCOMPARE(device.findConnectionByNetwork(CommLink::Data, QStringLiteral("mobile.1")), data3);
}

void TestDeviceModel::codecAudioConnection()
{
    TarvoAbstractDevice device(1);
    auto *high = new CountingConnection(0, 5);
    auto *low = new CountingConnection(0, 3);
    QVERIFY(device.addConnection(high));
    QVERIFY(device.addConnection(low));
    QVERIFY(device.addConnection(new CountingConnection(2, 1)));

    QCOMPARE(device.codec1.audioConnection(), low);
    QVERIFY(device.codec1.hasConnection());
    QCOMPARE(device.codec2.audioConnection(), nullptr);
    QVERIFY(!device.codec2.hasConnection());

    // Only the lowest-id connection of the link counts.
    low->network.clear();
    // Connection 5 still has a network, but it isn't consulted while 3 exists.
    QVERIFY(!device.codec1.hasConnection());

    // A codec without a device has nowhere to search and reports no connection.
    DeviceCodec loose(nullptr, 1);
    QCOMPARE(loose.audioConnection(), nullptr);
    QVERIFY(!loose.hasConnection());
}

void TestDeviceModel::resetDropsConnectionsQuietly()
{
    CountingDevice device(7);
    // Every field gets a value other than its start value, so the checks after reset() can tell
    // restored from never changed.
    device.codec1.name = QStringLiteral("Studio A");
    device.codec2.name = QStringLiteral("Studio B");
    device.setDeviceModel(2);
    device.setDeviceState(0);
    device.setCodecMode(CodecMode::Double);
    device.setDstreamMode(1);
    device.setDefaultNetwork(QStringLiteral("isdn.1"));
    device.setSecondaryNetwork(QStringLiteral("eth.1"));
    device.setAvailableNetworks({QStringLiteral("isdn.1")});
    device.setSipRegistration(1, true, QStringLiteral("ok"));
    device.setSipRegistration(2, true, QStringLiteral("ok"));
    // The hex escape ends at G because that is no hex digit. A following digit or a letter A to F
    // would be read as part of it.
    device.codec1.addCodingPreset(CodingPreset::fromText(QStringLiteral("Talk\x1EG722")));
    device.codec2.coding = CodingParameters::fromText(QStringLiteral("PCMA"));
    // Added out of order on purpose: reset() must drop them by rising id.
    for (int id : {6, 2, 4})
        QVERIFY(device.addConnection(new CountingConnection(0, id)));
    journal.clear();

    device.reset();

    // No setter hook fires; every connection is detached before it is deleted.
    QCOMPARE(journal, QStringList({"detach 2", "destroy 2", "detach 4", "destroy 4", "detach 6",
                                   "destroy 6"}));
    QVERIFY(device.connections.isEmpty());
    // The id and the codec names survive a reset, while presets, coding, networks and
    // registrations do not.
    QCOMPARE(device.id, 7);
    QCOMPARE(device.codec1.name, QStringLiteral("Studio A"));
    QCOMPARE(device.codec2.name, QStringLiteral("Studio B"));
    QVERIFY(device.codec1.codingPresets.isEmpty());
    QCOMPARE(device.codec2.coding.algorithm, int(CodingAlgorithm::Invalid));
    QCOMPARE(device.deviceModel, -1);
    QCOMPARE(device.deviceState, -3);
    QCOMPARE(device.codecMode, int(CodecMode::Unknown));
    QCOMPARE(device.dstreamMode, 0);
    QVERIFY(device.defaultNetwork.isEmpty());
    QVERIFY(device.secondaryNetwork.isEmpty());
    QVERIFY(device.availableNetworks.isEmpty());
    QVERIFY(!device.sipRegistration1.registered);
    QVERIFY(device.sipRegistration2.error.isEmpty());
}

void TestDeviceModel::destructorDeletesConnections()
{
    auto *device = new CountingDevice(1);
    QVERIFY(device->addConnection(new CountingConnection(0, 3)));
    QVERIFY(device->addConnection(new CountingConnection(1, 1)));
    journal.clear();
    // Deleting the device goes through its connections by rising id, so 1 goes before 3 although
    // it was added later.
    delete device;
    QCOMPARE(journal, QStringList({"detach 1", "destroy 1", "detach 3", "destroy 3"}));
}

// Runs on a QCoreApplication, so no display is needed. The moc include below is required because a
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDeviceModel)
#include "tst_devicemodel.moc"
