/*
 * Builds a codec, engine and client windows that talk over loopback, and gives tests a way to look
 * into each of them. start() has to succeed before addWindow(), since each window's configuration
 * names the port the engine listens on. After that the tests drive the codec or the widgets and
 * poll the panels, the recorded sounds, the history file and the codec's received requests. Steps
 * that fail leave their reason in failure.
 */
#include "endtoendfixture.h"

#include "callhistory.h"
#include "codecwidget.h"
#include "commandmessage.h"
#include "tarvomanclt.h"
#include "tarvowidget.h"

#include <QFile>

// Cut at the semicolon this would read "on-air", which the shared-call test enters as its wrong
// password.
const QString EndToEndFixture::restartPassword = QStringLiteral("on-air;restart");
const QString EndToEndFixture::codecName = QStringLiteral("Studio A");

EndToEndFixture::EndToEndFixture()
{
    // The files need only exist: the recording players read nothing.
    incomingSound = soundDir.filePath(QStringLiteral("ring.wav"));
    hangupSound = soundDir.filePath(QStringLiteral("hangup.wav"));
}

// Defined here because destroying the windows needs the complete TarvoManClt, which the header
// only declares.
EndToEndFixture::~EndToEndFixture() = default;

bool EndToEndFixture::writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    // A short write counts as a failure too, so no test starts on half a configuration.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size())
        return true;
    failure = QStringLiteral("cannot write %1").arg(path);
    return false;
}

bool EndToEndFixture::writeServerConfiguration(const QString &path)
{
    // The password holds a semicolon, which must cross both links escaped.
    const QByteArray password = restartPassword.toUtf8();
    // The codec's port goes into the text, so the codec must be listening before this is called.
    // The values are inserted as they are: a password or name with a quote, an ampersand or a
    // less-than sign would break the XML.
    return writeFile(
        path,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings version=\"1\">\n"
        "  <server password=\"" + password + "\"/>\n"
        "  <knownDevices>\n"
        "    <device id=\"" + QByteArray::number(deviceId) + "\" address=\"127.0.0.1\" port=\""
            + QByteArray::number(codec.port()) + "\" datagramPort=\"0\">\n"
        "      <codec index=\"1\" name=\"" + codecName.toUtf8() + "\"/>\n"
        "    </device>\n"
        "  </knownDevices>\n"
        "  <codingPresets>\n"
        "    <preset name=\"G.722\" algorithm=\"G722\" audioMode=\"mono\" sampleRate=\"16000\" "
        "bitRate=\"64000\"/>\n"
        "    <preset name=\"AAC mono 64k\" algorithm=\"AAC-lbr\" audioMode=\"mono\" "
        "sampleRate=\"48000\" bitRate=\"64000\"/>\n"
        "  </codingPresets>\n"
        "</settings>\n");
}

// The order matters: the codec listens first, its port then goes into the configuration, and the
// engine starts last because it is given that file. The first step that fails ends the start.
bool EndToEndFixture::start()
{
    if (!serverDir.isValid() || !soundDir.isValid()) {
        failure = QStringLiteral("no scratch directory");
        return false;
    }
    if (!writeFile(incomingSound, "ring") || !writeFile(hangupSound, "hangup"))
        return false;
    if (!codec.listen()) {
        failure = QStringLiteral("the simulated codec cannot listen");
        return false;
    }
    const QString configuration = serverDir.filePath(QStringLiteral("TarvoManSvr.xml"));
    if (!writeServerConfiguration(configuration))
        return false;
    engine = std::make_unique<EngineHostProcess>(QStringLiteral(TARVO_ENGINE_HOST), serverDir.path(),
                                                 100, configuration);
    // The sanitizer build starts slowly.
    if (!engine->start(30000)) {
        failure = QStringLiteral("the engine did not start: %1").arg(engine->errorText());
        return false;
    }
    return true;
}

TarvoManClt *EndToEndFixture::addWindow()
{
    // Held locally until the window is complete: an early return drops the window and its
    // directory together, and clients keeps no half-made entry. Index 0 is thus the first window
    // that succeeded.
    auto client = std::make_unique<Client>();
    const QString configuration = client->dir.filePath(QStringLiteral("TarvoManClt.xml"));
    // Bit 0x40: the number may be typed into the panel, as an operator does.
    const QByteArray written =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings version=\"1\">\n"
        "  <server address=\"127.0.0.1\" port=\"" + QByteArray::number(engine ? engine->port() : 0)
        + "\" datagramPort=\"0\"/>\n"
        "  <devices widgetOptions=\"0x43\">\n"
        "    <device id=\"" + QByteArray::number(deviceId) + "\" incomingCallSound=\""
        + incomingSound.toUtf8() + "\" hangupCallSound=\"" + hangupSound.toUtf8() + "\"/>\n"
        "  </devices>\n</settings>\n";
    if (!client->dir.isValid() || !writeFile(configuration, written))
        return nullptr;
    client->window = std::make_unique<TarvoManClt>(configuration, client->dir.path());
    TarvoWidget *device = client->window->devices.value(deviceId);
    if (!device) {
        failure = QStringLiteral("the window has no panel of device %1").arg(deviceId);
        return nullptr;
    }
    // Before the first event: calls only come once the panel is ready.
    device->soundPlayer = &client->sounds;
    // Only the pointer moves into the vector. The Client keeps its address, so the soundPlayer
    // pointer set above stays valid when more windows are added.
    clients.push_back(std::move(client));
    return clients.back()->window.get();
}

bool EndToEndFixture::isReady(int index) const
{
    // A missing window or panel gives false, so this can be polled. Any display state other than
    // the idle one without a number, such as an established call, also counts as not ready.
    const TarvoWidget *device = panel(index);
    return device && device->panelState == PanelState::PanelReady && device->pendingRequestCount() == 0
           && codecPanel(index)->displayState == CodecDisplayState::DisplayReadyNoNumber;
}

TarvoManClt *EndToEndFixture::window(int index) const
{
    // Null for an index without a window; panel(), codecPanel() and isReady() pass that on instead
    // of failing.
    return index >= 0 && std::size_t(index) < clients.size() ? clients[std::size_t(index)]->window.get()
                                                               : nullptr;
}

TarvoWidget *EndToEndFixture::panel(int index) const
{
    const TarvoManClt *shown = window(index);
    return shown ? shown->devices.value(deviceId) : nullptr;
}

CodecWidget *EndToEndFixture::codecPanel(int index) const
{
    const TarvoWidget *device = panel(index);
    return device ? device->codecWidget1 : nullptr;
}

RecordingSoundPlayer &EndToEndFixture::sounds(int index)
{
    // Unlike the lookups above, an index without a window throws here, as a reference cannot be
    // null.
    return clients.at(std::size_t(index))->sounds;
}

CallHistory EndToEndFixture::history() const
{
    // Each call reads the file into a new object, so a test that polls sees what the engine has
    // written since.
    CallHistory read;
    read.fileName = serverDir.filePath(QStringLiteral("TarvoManSvr.CallHistory.xml"));
    read.read();
    return read;
}

QByteArrayList EndToEndFixture::codecRequests(SimulatedCodec::Request kind) const
{
    QByteArrayList found;
    for (const QByteArray &text : codec.receivedRequests()) {
        // The request is parsed only to find its kind. The unparsed text is returned, so that
        // tests can search it for a number or a call id.
        const CommandMessage request(std::string_view(text.constData(), std::size_t(text.size())));
        if (SimulatedCodec::classify(request) == kind)
            found.append(text);
    }
    return found;
}
