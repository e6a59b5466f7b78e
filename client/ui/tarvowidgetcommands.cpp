// The device panel's commands: what the operator changes or starts on a
// codec, and the handling of the replies.
#include "tarvowidget.h"

#include "codecwidget.h"
#include "commandkeywords.h"
#include "log.h"
#include "networkid.h"
#include "pagerequest.h"
#include "rebootwidget.h"
#include "rpcconnection.h"
#include "tarvoaudioconnection.h"
#include "wirerecords.h"
#include "wiretext.h"

#include <QMessageBox>
#include <QPlainTextEdit>

using namespace CommandKeywords;

namespace {

// "105-invalid value": three digits and a dash.
bool isCauseText(std::string_view value)
{
    // The length is tested first, so the four indexed characters exist. It must exceed 4, so
    // "105-" is no cause while "105-x" is one. The casts are needed because std::isdigit is
    // undefined for negative char values.
    return value.size() > 4 && std::isdigit(static_cast<unsigned char>(value[0]))
           && std::isdigit(static_cast<unsigned char>(value[1]))
           && std::isdigit(static_cast<unsigned char>(value[2])) && value[3] == '-';
}

void logCommand(const char *operation, const QString &details)
{
    // Both texts are filled in by one arg() call, so a "%1" inside the details is not taken for a
    // placeholder.
    Log::info(QStringLiteral("Codec::%1(%2)").arg(QLatin1String(operation), details));
}

} // namespace

bool TarvoWidget::isAcceptedSetReply(const DeviceSetRequest &request, const RpcMessage &reply) const
{
    if (!PageRequest::isGood(reply))
        return false;
    // The server answers "OK" also when the codec objected; the objection
    // stands under the codec's own key, or as a cause under ours.
    static constexpr std::string_view codecKeys[] = {KeyDefaultNetwork, KeyNetwork, KeyMode,
                                                     KeyCodecMode,      KeyCodec,   KeyDcodec1,
                                                     KeyDcodec2,        KeyIpCodec};
    // Under these keys a non-empty value refuses the request whatever it says; it need not look
    // like a cause.
    for (std::string_view key : codecKeys) {
        if (!reply.body.value(key).empty())
            return false;
    }
    // The message is built again from the request to learn which keys were sent. Under those a
    // plain value is accepted, and only a text in the form of a cause counts as a refusal.
    const CommandMessage sent = request.body(deviceId());
    for (const auto &field : sent.fields) {
        if (field.first != KeyTarget && isCauseText(reply.body.value(field.first)))
            return false;
    }
    return true;
}

// True says only that the kind belongs to a command. If the stored request is not of the type the
// handler expects, handleAs() runs nothing and the result is still true.
bool TarvoWidget::handleCommandReply(int kind, const PanelRequest &request, const RpcMessage &reply)
{
    switch (kind) {
    case WidgetRequestKind::SetDefaultNetwork:
        handleAs(request, reply, &TarvoWidget::handleSetDefaultNetworkReply);
        return true;
    case WidgetRequestKind::SetCodecMode:
        handleAs(request, reply, &TarvoWidget::handleSetCodecModeReply);
        return true;
    case WidgetRequestKind::SetCodec:
        handleAs(request, reply, &TarvoWidget::handleSetCodecReply);
        return true;
    case WidgetRequestKind::SetTextField:
        handleAs(request, reply, &TarvoWidget::handleSetTextFieldReply);
        return true;
    case WidgetRequestKind::DoSetupCall:
        handleAs(request, reply, &TarvoWidget::handleDoSetupCallReply);
        return true;
    case WidgetRequestKind::DoHangupCall:
        handleAs(request, reply, &TarvoWidget::handleDoHangupCallReply);
        return true;
    default:
        return false;
    }
}

// --- Default network ---

bool TarvoWidget::sendSetDefaultNetwork(const QString &network)
{
    DeviceSetRequest request;
    request.defaultNetwork = network;
    const bool posted = panelState == PanelState::PanelReady
                        && postRequest(request, WidgetRequestKind::SetDefaultNetwork);
    // Nothing is posted unless the panel is ready. Both displays then return to the model's
    // network, so that a choice that was never sent does not stay on show.
    if (!posted) {
        codecWidget1->selectNetwork(defaultNetwork);
        codecWidget2->selectNetwork(defaultNetwork);
        codecWidget2->setCodecMode(codecMode);
        return false;
    }
    // The presets depend on the network; they come again after the reply.
    for (CodecWidget *panel : {codecWidget1, codecWidget2}) {
        panel->fillCodingPresetCombo(QList<CodingPreset>());
        panel->showCoding(CodingParameters());
    }
    // The model's defaultNetwork is still the old one here. It changes only with an accepted
    // reply, which lets a refusal be undone from it.
    return true;
}

void TarvoWidget::changeDefaultNetwork(CodecWidget *panel, const QString &network)
{
    if (network == defaultNetwork)
        return;
    const int previousType = networkTypeFromText(defaultNetwork);
    // The call info is cleared only when the request went out and the network type differs; a move
    // between two networks of one type keeps it. This happens at once, without waiting for the
    // reply.
    if (sendSetDefaultNetwork(network) && panel && networkTypeFromText(network) != previousType)
        panel->clearCallInfo();
}

void TarvoWidget::handleSetDefaultNetworkReply(const DeviceSetRequest &request, const RpcMessage &reply)
{
    if (isAcceptedSetReply(request, reply)) {
        // The network is stored before the lists are asked for, because setCodingPresets() goes by
        // defaultNetwork when it decides which panels to fill.
        setDefaultNetwork(request.defaultNetwork.value_or(QString()));
        // The same requests as the initialisation's: single mode first.
        sendListCodingPresets(CodecMode::Single);
        sendListCodingPresets(CodecMode::Double);
        return;
    }
    // After a refusal the model still holds the old network. Sending had emptied both preset
    // combos, so they are restored along with the selection.
    for (int index : {1, 2}) {
        codecWidget(index)->selectNetwork(defaultNetwork);
        restorePresets(index);
    }
    codecWidget2->setCodecMode(codecMode);
}

// --- Codec mode ---

bool TarvoWidget::sendSetCodecMode(int mode)
{
    if (panelState != PanelState::PanelReady || (mode != CodecMode::Single && mode != CodecMode::Double))
        return false;
    DeviceSetRequest request;
    request.codecMode = mode;
    if (!postRequest(request, WidgetRequestKind::SetCodecMode)) {
        codecWidget2->setCodecMode(codecMode);
        return false;
    }
    // Only the display moves ahead. codecMode keeps its value until the reply is accepted, and is
    // what handleSetCodecModeReply() shows again after a refusal.
    codecWidget2->setCodecMode(mode);
    return true;
}

void TarvoWidget::handleSetCodecModeReply(const DeviceSetRequest &request, const RpcMessage &reply)
{
    if (!isAcceptedSetReply(request, reply)) {
        codecWidget2->setCodecMode(codecMode);
        return;
    }
    // A request without a codec mode gives Unknown, which the test below turns away, so the model
    // is left as it was.
    const int mode = request.codecMode.value_or(CodecMode::Unknown);
    if (mode == CodecMode::Single || mode == CodecMode::Double)
        setCodecMode(mode);
}

// --- Coding preset ---

bool TarvoWidget::sendSetCodec(int codecIndex, const QString &coding)
{
    CodecWidget *panel = codecWidget(codecIndex);
    if (!panel)
        return false;
    DeviceSetRequest request;
    (codecIndex == 2 ? request.coding2 : request.coding1) = coding;
    const bool posted = panelState == PanelState::PanelReady
                        && postRequest(request, WidgetRequestKind::SetCodec);
    // While the request is in flight the panel shows an empty coding, and the reply handler
    // replaces it with the new or the old one. If nothing went out, the codec's present coding is
    // shown again at once.
    panel->showCoding(posted ? CodingParameters() : codec(codecIndex).coding);
    return posted;
}

void TarvoWidget::handleSetCodecReply(const DeviceSetRequest &request, const RpcMessage &reply)
{
    // The codec is the one whose coding the request sets.
    const std::optional<QString> &coding = request.coding2 ? request.coding2 : request.coding1;
    // If both codings were set, codec 2 would win. With neither set the index is 0 and the return
    // below is taken, so the optional is not dereferenced while empty.
    const int codecIndex = request.coding2 ? 2 : request.coding1 ? 1 : 0;
    if (codecIndex == 0)
        return;
    if (isAcceptedSetReply(request, reply)) {
        // Goes through setCodecCoding() so that model and display change together; the refusal
        // branch touches the display alone.
        setCodecCoding(codecIndex, CodingParameters::fromText(*coding));
    } else {
        codecWidget(codecIndex)->showCoding(codec(codecIndex).coding);
    }
}

void TarvoWidget::changeCodingPreset(CodecWidget *panel, const QString &coding)
{
    if (!panel)
        return;
    if (panel->codecIndex == 2) {
        // Compared as text, so choosing the coding the codec already has sends nothing. A choice
        // on codec 2 leaves the codec mode alone, unlike one on codec 1.
        if (codec2.coding.toText() != coding)
            sendSetCodec(2, coding);
        return;
    }
    if (panel->codecIndex != 1)
        return;
    if (defaultNetwork.startsWith(QLatin1String("isdn."))) {
        // Codec panel 2 offers the presets of the double codec mode.
        const bool validInDouble = codecWidget2->hasCodingPreset(CodingParameters::fromText(coding));
        // A preset missing from the double-mode list would need a switch to single mode, which is
        // not made while codec 2 has a connection. The display returns to codec 1's coding and
        // nothing is sent.
        if (codecMode == CodecMode::Double && codec2.hasConnection() && !validInDouble) {
            codecWidget1->showCoding(codec1.coding);
            return;
        }
        if (validInDouble && (options.widgetOptions & DeviceWidgetOptions::PresetSwitchesToDouble)) {
            // Going up to double mode takes three things: the option for it, single mode at
            // present, and a device that reports IsdnDcodec. Otherwise the mode stays and only the
            // coding is sent.
            if (codecMode == CodecMode::Single && (deviceOptions & IsdnDcodec))
                sendSetCodecMode(CodecMode::Double);
        } else if (!validInDouble && codecMode == CodecMode::Double) {
            // Reached only with no connection on codec 2. For example, in double mode a preset
            // that codec panel 2 does not offer first requests single mode and then, below, the
            // coding itself.
            sendSetCodecMode(CodecMode::Single);
        }
    }
    // Posted after any mode request but without waiting for its reply, so either of the two can be
    // refused on its own.
    if (codec1.coding.toText() != coding)
        sendSetCodec(1, coding);
}

// --- Text fields ---

bool TarvoWidget::sendSetTextField(int codecIndex)
{
    CodecWidget *panel = codecWidget(codecIndex);
    if (!panel)
        return false;
    // Read once, so that the text in the request and the one kept in pushedText are the same even
    // if the operator types on.
    const QString text = panel->textFieldText();
    DeviceSetRequest request;
    request.codec = codecIndex;
    request.textField = text;
    if (!postRequest(request, WidgetRequestKind::SetTextField))
        return false;
    // The codec number serves as its own bit, 1 or 2, and less one as the array index. This works
    // for these two codecs only: a 3 would mark both. The marks are set after the post succeeded,
    // so a failed one leaves no push pending.
    textPushPending |= codecIndex;
    pushedText[codecIndex - 1] = text;
    return true;
}

void TarvoWidget::handleSetTextFieldReply(const DeviceSetRequest &request, const RpcMessage &reply)
{
    // Anything but 2 counts as codec 1, which keeps the bit and the array index in range.
    const int codecIndex = request.codec == 2 ? 2 : 1;
    // Cleared for every outcome, since saveForExit() waits until no panel has a bit left. With
    // both pushes in flight, an answer for codec 2 turns 3 into 1.
    textPushPending &= ~codecIndex;
    pushedText[codecIndex - 1].clear();
    // Unanswered (the link went down or the server did not reply in time):
    // pushed again at the next tick. An answer, even a refusal, is final.
    if (reply.errorCode == RpcConnection::TimeoutError || reply.errorCode == RpcConnection::NetworkError
        || reply.errorCode == RpcConnection::NotConnectedError)
        textFieldChanges |= codecIndex;
}

// --- Calls ---

bool TarvoWidget::sendDoSetupCall(int codecIndex, const QStringList &numbers, const QString &network,
                                  const CodingParameters &txCoding)
{
    if (panelState != PanelState::PanelReady)
        return false;
    SetupCallRequest request;
    request.codec = codecIndex;
    request.network = network;
    request.txCodec = txCoding.toText();
    request.numbers = numbers;
    return postRequest(request, WidgetRequestKind::DoSetupCall);
}

bool TarvoWidget::sendDoSetupCall(int codecIndex, const QStringList &numbers)
{
    if (panelState != PanelState::PanelReady)
        return false;
    // Network and transmit coding stay unset, and handleDoSetupCallReply() then records the call
    // under the default network.
    SetupCallRequest request;
    request.codec = codecIndex;
    request.numbers = numbers;
    return postRequest(request, WidgetRequestKind::DoSetupCall);
}

bool TarvoWidget::sendDoHangupCall(int codecIndex, int callId)
{
    if (panelState != PanelState::PanelReady)
        return false;
    return postRequest(HangupCallRequest{codecIndex, QString::number(callId)},
                       WidgetRequestKind::DoHangupCall);
}

void TarvoWidget::handleDoSetupCallReply(const SetupCallRequest &request, const RpcMessage &reply)
{
    const QString id = WireRecords::shortText(reply.body, KeyId);
    // Without an id the call could not be matched with later events or hung up, so even a good
    // reply then registers nothing.
    if (!PageRequest::isGood(reply) || id.isEmpty())
        return;
    // An empty network given in the long form is treated like one not given.
    QString network = request.network.value_or(QString());
    if (network.isEmpty())
        network = defaultNetwork;
    // The codec is the one the request names, never one a dialled number names.
    auto call = std::make_unique<TarvoAudioConnection>(request.codec == 2 ? 1 : 0);
    // The codings come with the server's events.
    call->startOutgoingCall(stringToInt(toWire(id)), request.numbers.join(QLatin1Char(',')), network,
                            CodingParameters());
    // An event of the server may have registered the call first.
    const TarvoBaseConnection *connection = adoptConnection(std::move(call));
    // The call was moved into adoptConnection(), so only the returned pointer may be used from
    // here, and it may be null.
    if (!connection)
        return;
    logCommand("handleDoSetupCallReply", QStringLiteral("Setup outgoing call id=%1").arg(connection->id));
}

void TarvoWidget::handleDoHangupCallReply(const HangupCallRequest &, const RpcMessage &reply)
{
    // The call is found by the id in the reply; the request is not consulted.
    const QString id = WireRecords::shortText(reply.body, KeyId);
    if (!PageRequest::isGood(reply) || id.isEmpty())
        return;
    const int callId = stringToInt(toWire(id));
    // findConnection() may give null, and the cast passes that on as null, so the one test below
    // covers both an unknown call and a connection that is not an audio one.
    auto *connection = dynamic_cast<TarvoAudioConnection *>(findConnection(callId));
    if (!connection || connection->commLink == CommLink::Data)
        return;
    // The record is only marked as ending here, not removed.
    connection->setEnding();
    logCommand("handleDoHangupCallReply", QStringLiteral("Hang up call id=%1").arg(callId));
}

void TarvoWidget::callOrHangUp(CodecWidget *panel, const TarvoCallInfo &callInfo)
{
    // A missing panel becomes index 0 and is turned away with all other indexes, so codec() is
    // asked for 1 or 2 only.
    const int codecIndex = panel ? panel->codecIndex : 0;
    if (codecIndex != 1 && codecIndex != 2)
        return;
    const TarvoBaseConnection *connection = codec(codecIndex).audioConnection();
    // A connection that is no longer live does not block the button: it dials again, or does
    // nothing when there are no numbers.
    if (!connection || !connection->isLive()) {
        if (!callInfo.numbers.isEmpty())
            sendDoSetupCall(codecIndex, callInfo.numbers);
        return;
    }
    // Taken before asking: the question runs the event loop, and the call
    // may end and its record go meanwhile.
    const int callId = connection->id;
    // Cancel is the default button, so pressing Enter without reading does not end a live call.
    const QMessageBox::StandardButton answer =
        QMessageBox::question(this, tr("Release call"), tr("Are you sure you want to hang up?"),
                              QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
    // Only the copied id is used after the question, not the connection pointer.
    // sendDoHangupCall() tests the panel state itself, which may have changed while the question
    // was open.
    if (answer == QMessageBox::Yes)
        sendDoHangupCall(codecIndex, callId);
}

// --- Restart ---

void TarvoWidget::rebootButtonClicked()
{
    RebootWidget dialog(client, this);
    dialog.setWindowTitle(tr("Restart %1").arg(deviceAddress));
    dialog.setMinimumSize(250, 100);
    // Set before exec(), which returns only when the dialog has closed.
    dialog.deviceId = deviceId();
    const int result = dialog.exec();
    // Only negative results are reported. QDialog's own Rejected (0) and Accepted (1) end here
    // without a message.
    if (result >= 0)
        return;
    const QString text = result == RebootWidget::WrongPassword ? tr("Wrong password") : tr("Error");
    QMessageBox::critical(this, tr("Restart"), text, QMessageBox::Ok);
}
