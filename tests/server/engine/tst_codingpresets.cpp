/*
 * Exercises TarvoListCodingPresets from the bare judgement of one reply up to a whole device
 * talking to a simulated codec. The judgement rows need neither device nor link, and the next
 * table enqueues commands that must answer without an exchange. The last two tests connect a
 * TarvoDevice to a SimulatedCodec, wait for the Ready state, and then compare the request texts
 * the codec received and the presets the device kept. Presets have to be in the server before
 * connect(), because the check runs on the way to Ready.
 */
#include "codecprofile.h"
#include "rpcasynccalldata.h"
#include "rpcconnection.h"
#include "simulatedcodec.h"
#include "tarvodevice.h"
#include "tarvolistcodingpresets.h"
#include "tarvoserver.h"

#include <QtTest>

#include <memory>

namespace {

constexpr int tick = 40;

// The name is set after construction because the coding text carries just the parameters. Both
// arguments are read as Latin-1.
CodingPreset preset(const char *name, const char *coding)
{
    CodingPreset p(CodingParameters::fromText(QString::fromLatin1(coding)));
    p.name = QString::fromLatin1(name);
    return p;
}

} // namespace

// The coding-preset check: how a codec's answer is judged, and the
// exchanges of the check.
class TestCodingPresets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test pairs a slot with its table by name: judgement_data() fills the rows and judgement()
    // runs once for each of them. Renaming one without the other breaks the pair.
    void judgement_data();
    void judgement();
    void answersWithoutExchange_data();
    void answersWithoutExchange();
    void checkAgainstCodec();
    void mobileNetworkWithoutPresets();
};

// Qt Test runs this before the first test, so the interval is in place before a link is opened.
void TestCodingPresets::initTestCase()
{
    RpcConnection::setTickIntervalForTesting(tick);
}

void TestCodingPresets::judgement_data()
{
    QTest::addColumn<QString>("coding");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("accepted");

    // 48000 is one of the two listed rates, so the preset passes; 44100 in the next row is not and
    // fails on the same reply.
    QTest::newRow("rate listed") << "MPA2P/48000/stereo/128000"
                                 << QByteArray("PARAM;return:OK;samplerate:32000,48000;") << true;
    QTest::newRow("rate not listed")
        << "MPA2P/44100/stereo/128000" << QByteArray("PARAM;return:OK;samplerate:32000,48000;")
        << false;
    // G722 names no rate in its text, so there is nothing to look up in the list and 16000 does
    // not count against it.
    QTest::newRow("no rate, any list") << "G722" << QByteArray("PARAM;return:OK;samplerate:16000;")
                                       << true;
    // A cause in the place of the list refuses the coding even without a rate to compare, and
    // although the reply says return:OK.
    QTest::newRow("rate refused by cause")
        << "G722" << QByteArray("PARAM;return:OK;samplerate:110-not available;") << false;
    QTest::newRow("bit rate listed")
        << "MPA2P/48000/stereo/128000" << QByteArray("PARAM;bitrate:64000,128000,256000;return:OK;")
        << true;
    // A whole number, not a piece of one.
    QTest::newRow("4000 is not in 64000")
        << "AAC-lbr/48000/mono/4000" << QByteArray("PARAM;bitrate:64000;return:OK;") << false;
    QTest::newRow("12800 is not in 128000")
        << "MPA2P/48000/stereo/12800" << QByteArray("PARAM;bitrate:128000;return:OK;") << false;
    QTest::newRow("bit rate in a slash list")
        << "MPA2P/48000/stereo/128000" << QByteArray("PARAM;bitrate:64000/128000;return:OK;")
        << true;
    QTest::newRow("bit rate refused")
        << "MPA2P/48000/stereo/128000" << QByteArray("PARAM;bitrate:110-not available;return:OK;")
        << false;
    QTest::newRow("other cause text")
        << "MPA2P/48000/stereo/128000" << QByteArray("PARAM;bitrate:109-not supported;return:OK;")
        << false;
    // With neither samplerate nor bitrate in the reply there is nothing that could accept the
    // coding.
    QTest::newRow("neither value") << "G722" << QByteArray("PARAM;cause:109-not supported;return:ERROR;")
                                   << false;
}

void TestCodingPresets::judgement()
{
    QFETCH(QString, coding);
    QFETCH(QByteArray, reply);
    QFETCH(bool, accepted);
    CodingPreset candidate(CodingParameters::fromText(coding));
    QCOMPARE(TarvoListCodingPresets::isAccepted(candidate, CommandMessage(reply.toStdString())),
             accepted);
}

void TestCodingPresets::answersWithoutExchange_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("response");
    QTest::newRow("single, no presets")
        << 0 << QByteArray("PARAM;codingPresets:;return:OK;");
    QTest::newRow("no such mode")
        << 2 << QByteArray("PARAM;cause:109-not supported;codingPresets:;return:ERROR;");
}

void TestCodingPresets::answersWithoutExchange()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, response);
    TarvoDevice device(1, nullptr);
    device.setDefaultNetwork(QStringLiteral("eth.1"));
    auto *command = new TarvoListCodingPresets(TarvoDevice::ListCodingPresetsCode, &device);
    command->mode = mode;
    // Taken before enqueue(), since the command finishes inside that call and the result is read
    // through this handle.
    const RpcAsyncCall call = *command;
    // No link: anything sent would fail the command with -3.
    device.enqueue(command);
    QVERIFY(call.isCompleted());
    QCOMPARE(QByteArray::fromStdString(call.data()->response.toString()), response);
}

void TestCodingPresets::checkAgainstCodec()
{
    TarvoServer server;
    server.codingPresets.insert(QStringLiteral("MPEG 128"),
                                CodingParameters::fromText(QStringLiteral("MPA2P/48000/stereo/128000/0")));
    server.codingPresets.insert(QStringLiteral("AAC 4k"),
                                CodingParameters::fromText(QStringLiteral("AAC-lbr/48000/mono/4000")));
    SimulatedCodec codec;
    QVERIFY(codec.listen(0));
    auto *device = new TarvoDevice(1, &server);
    server.devices.insert(1, device);
    device->setPort(codec.port());
    // Port 0 leaves the device without a datagram socket, so the test needs no free UDP port.
    device->setDatagramPort(0);
    device->connect();
    QTRY_COMPARE(device->deviceState, int(TarvoDevice::Ready));

    const QByteArrayList &requests = codec.receivedRequests();
    // The bit rate is not part of the request: the codec lists its rates and the preset's 128000
    // is looked up in the reply. contains() compares whole entries, so field order matters too.
    QVERIFY(requests.contains("PARAM;alg:MPA2P;codec_mode:single_codec;mode:stereo;"
                              "network:eth.1;samplerate:48000;target:audio;LIST:bitrate;"
                              "LIST:errorc;"));
    QVERIFY(requests.contains("PARAM;alg:AAC-lbr;codec_mode:double_codec;mode:mono;"
                              "network:eth.1;samplerate:48000;target:audio;LIST:bitrate;"));
    // The codec runs AAC at 64000 bit/s only: the 4000 bit/s preset is refused.
    QCOMPARE(device->codec1.codingPresets.size(), 1);
    QCOMPARE(device->codec1.codingPresets.first().name, QStringLiteral("MPEG 128"));
    QCOMPARE(device->codec1.codingPresets.first().toText(),
             preset("MPEG 128", "MPA2P/48000/stereo/128000/0").toText());
    // In double mode the codec has no MPEG coding.
    QVERIFY(device->codec2.codingPresets.isEmpty());
}

void TestCodingPresets::mobileNetworkWithoutPresets()
{
    TarvoServer server;
    SimulatedCodec codec(CodecProfile::named(QStringLiteral("mobile")));
    QVERIFY(codec.listen(0));
    auto *device = new TarvoDevice(1, &server);
    server.devices.insert(1, device);
    device->setPort(codec.port());
    device->setDatagramPort(0);
    device->connect();
    QTRY_COMPARE(device->deviceState, int(TarvoDevice::Ready));

    // Drops the requests made while connecting, so that the last comparison can demand exactly one
    // exchange.
    codec.clearReceivedRequests();
    auto *command = new TarvoListCodingPresets(TarvoDevice::ListCodingPresetsCode, device);
    command->mode = 0;
    const RpcAsyncCall call = *command;
    device->enqueue(command);
    QTRY_VERIFY(call.isFinished());
    QVERIFY(call.isCompleted());
    // Unlike the answer on eth.1, this one has no codingPresets field at all, not even an empty
    // one.
    QCOMPARE(call.data()->response.toString(), std::string("PARAM;return:OK;"));
    QCOMPARE(codec.receivedRequests(),
             QByteArrayList{"PARAM;network:mobile.1;target:network;LIST:mode;"});
}

QTEST_GUILESS_MAIN(TestCodingPresets)

#include "tst_codingpresets.moc"
