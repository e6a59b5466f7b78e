// The device panel's initialisation: the requests that bring its model up to
// date once the server has listed the device, one step after the other.
#include "tarvowidget.h"

#include "codecwidget.h"
#include "commandkeywords.h"
#include "elidedlabel.h"
#include "pagerequest.h"
#include "wirerecords.h"
#include "wiretext.h"

#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>

#include <iterator>

using namespace CommandKeywords;

namespace {

// A row pairs the text the device reports as its model with the name shown in the title. Rows may
// share a name: "dransel" and "dranselrack" both show as Dransel, yet give the device models 6 and
// 7. A new row belongs at the end, since one put in between would renumber those after it.
struct ModelRow
{
    const char *text;
    const char *name;
};

// The server's model texts, in the order they are looked up; the index is
// the device model.
const ModelRow modelTable[] = {
    {"kelvo+", "Kelvo+"},         {"kelvo+s", "Kelvo+ S"},        {"tarvo5", "Tarvo5"},
    {"tarvo5s", "Tarvo5 S"},      {"tarvo5ip", "Tarvo5 IP"},      {"tarvo5ips", "Tarvo5 S-IP"},
    {"dransel", "Dransel"},       {"dranselrack", "Dransel"},     {"dransel4g", "Dransel 4G"},
    {"dransel4grack", "Dransel 4G"}, {"dranselus", "Dransel US"}, {"dranselusrack", "Dransel US"},
    {"dranselip", "Dransel IP"},  {"pimvard", "Pimvard"},         {"holvane", "Holvane"},
    {"vundalcntrl", "Vundal Control"}, {"vundalcodec", "Vundal Codec"},
    {"dransel5g", "Dransel 5G"},  {"dransel5grack", "Dransel 5G"}, {"tarvo6", "Tarvo6"},
    {"kelvoflex", "KelvoFlex"}};

// The one model whose reported port is turned into a port for the title's link.
const QString webPortModel = QStringLiteral("vundalcodec");

CommandMessage::ItemList items(std::initializer_list<std::string_view> names)
{
    return CommandMessage::ItemList(names.begin(), names.end());
}

// The records of a list value whose first field names codec 1 or 2, with
// that codec's index and the record's second field; empty fields are kept.
QList<QPair<int, QString>> codecRecords(const RpcMessage &reply, std::string_view key,
                                        int maxRecordBytes)
{
    QList<QPair<int, QString>> result;
    for (const QString &record :
         WireRecords::records(reply.body, key, WireRecords::maxCodecRecords, maxRecordBytes)) {
        const QStringList fields = record.split(QChar(fieldSeparator), Qt::KeepEmptyParts);
        // A record without a separator has no second field to read.
        if (fields.size() < 2)
            continue;
        // An index of 0 drops the record, so callers can pass the index straight to codec() and
        // codecWidget().
        if (const int index = codecIndex(toWire(fields.at(0))))
            result.append({index, fields.at(1)});
    }
    return result;
}

QStringList networksWithAoip(const RpcMessage &reply, std::string_view key)
{
    QStringList networks = WireRecords::records(reply.body, key, WireRecords::maxNetworks);
    // The event handler for available networks appends the same entry. The two lists have to be
    // built alike, or the comparison in takeAvailableNetworks would see a change where there is
    // none.
    networks.append(QStringLiteral("aoip"));
    return networks;
}

// The title's link is built only for a numeric host address; any other text
// from the server is shown as it is, as plain text.
void showTitle(ElidedLabel *label, const QString &model, const QString &address, int webPort)
{
    const QString prefix = model + QLatin1String(" @ ");
    QHostAddress host;
    if (!host.setAddress(address)) {
        label->setText(prefix + address);
        return;
    }
    // The link is made from the parsed address written out again, not from the server's text.
    const QString shown = host.toString();
    // An IPv6 address has colons of its own, so it needs brackets to keep it apart from a port.
    const QString hostPart = host.protocol() == QAbstractSocket::IPv6Protocol
                                 ? QStringLiteral("[%1]").arg(shown)
                                 : shown;
    const QString href = webPort > 0 ? QStringLiteral("http://%1:%2/").arg(hostPart).arg(webPort)
                                     : QStringLiteral("http://%1/").arg(hostPart);
    label->setText(prefix, shown, href);
}

} // namespace

void TarvoWidget::showTextField(int codecIndex, const QString &text)
{
    if (CodecWidget *panel = codecWidget(codecIndex))
        panel->setTextFieldText(text);
}

// Ends a step of the initialisation. A request that went out changes nothing here, as its reply
// handler takes the next step; one that could not be sent would leave the chain waiting for a
// reply, so the panel fails at once.
void TarvoWidget::continueWith(bool sent)
{
    if (!sent)
        setPanelState(PanelState::PanelFailed);
}

// First step of the chain, also sent again by handleDeviceStatus while the panel is still
// initializing.
bool TarvoWidget::sendGetDeviceInfo()
{
    DeviceGetRequest request;
    request.items = items({KeyConnectionState, KeyDeviceState, KeyDeviceModel, KeyDeviceVersion,
                           KeyDeviceOptions, KeyDeviceAddress, KeyDevicePort});
    return postRequest(request, WidgetRequestKind::GetDeviceInfo);
}

void TarvoWidget::handleGetDeviceInfoReply(const DeviceGetRequest &, const RpcMessage &reply)
{
    if (!PageRequest::isGood(reply)) {
        setPanelState(PanelState::PanelFailed);
        return;
    }
    const CommandMessage &body = reply.body;
    const std::string_view stateText = body.value(KeyDeviceState);
    // A device that is not connected is no failure: the panel's state is left alone, so a panel
    // still initializing asks again at the next device status event that carries a state of 0 or
    // more.
    if (body.value(KeyConnectionState) != ValueConnected || stateText.empty()) {
        const QString text = tr("Not connected to codec");
        codecWidget1->statusLine->setText(text);
        codecWidget2->statusLine->setText(text);
        return;
    }
    setDeviceState(stringToInt(stateText));
    // Below Ready the chain pauses in the same way, with the new state already stored.
    if (deviceState < Ready)
        return;

    const QString model = WireRecords::shortText(body, KeyDeviceModel);
    int webPort = 0;
    // The first match gives both the model's index and its title name; a text missing from the
    // table leaves the two as they were.
    for (int i = 0; i < int(std::size(modelTable)); ++i) {
        if (model == QLatin1String(modelTable[i].text)) {
            setDeviceModel(i);
            modelName = QString::fromLatin1(modelTable[i].name);
            break;
        }
    }
    if (model == webPortModel) {
        const int port = stringToInt(body.value(KeyDevicePort));
        // Ports 7071 to 7078 map to 8081 to 8088, for example 7073 to 8083. With any other port
        // webPort stays 0 and the link names none.
        if (port >= 7071 && port <= 7078)
            webPort = port + 1010;
    }
    bool ok = false;
    // The options are a hexadecimal bit set: "1f" reads as 31. They must be stored before
    // sendGetNetworkConfig runs, which picks its items by them.
    deviceOptions = WireRecords::shortText(body, KeyDeviceOptions).toUInt(&ok, 16);
    if (!ok)
        deviceOptions = 0;
    deviceAddress = WireRecords::shortText(body, KeyDeviceAddress);
    showTitle(titleLabel, modelName, deviceAddress, webPort);

    continueWith(sendListCodec());
    codecWidget1->setDeviceOptions(deviceOptions);
    codecWidget2->setDeviceOptions(deviceOptions);
}

bool TarvoWidget::sendListCodec()
{
    DeviceListRequest request;
    // Listing the default network key returns the networks to choose from; getting the same key,
    // as sendGetNetworkConfig does, returns the chosen one.
    request.items = items({KeyCodec, KeyClientDefaultNetwork});
    return postRequest(request, WidgetRequestKind::ListCodec);
}

void TarvoWidget::handleListCodecReply(const DeviceListRequest &, const RpcMessage &reply)
{
    if (!PageRequest::isGood(reply)) {
        setPanelState(PanelState::PanelFailed);
        return;
    }
    for (const auto &[index, name] : codecRecords(reply, KeyCodec, WireRecords::maxShortBytes)) {
        codec(index).name = name;
        codecWidget(index)->nameLabel->setText(name);
    }
    // The combos are filled here, before the network configuration arrives and setDefaultNetwork
    // selects an entry in them.
    setAvailableNetworks(networksWithAoip(reply, KeyClientDefaultNetwork));
    // The text fields are fetched only when the server keeps them; otherwise the chain skips that
    // step.
    if (options.textPersistence == QLatin1String("server"))
        continueWith(sendListTextField());
    else
        continueWith(sendGetNetworkConfig());
}

bool TarvoWidget::sendListTextField()
{
    DeviceListRequest request;
    request.items = items({KeyTextField});
    return postRequest(request, WidgetRequestKind::ListTextField);
}

void TarvoWidget::handleListTextFieldReply(const DeviceListRequest &, const RpcMessage &reply)
{
    if (!PageRequest::isGood(reply)) {
        setPanelState(PanelState::PanelFailed);
        return;
    }
    // Decoded from the raw bytes: the one value that is UTF-8. The operator's
    // text not yet pushed (typed while the link was down), or pushed after
    // this list was asked for, wins over the server's copy.
    for (const auto &[index, latin1] : codecRecords(reply, KeyTextField, WireRecords::maxLongRecordBytes)) {
        // The codec index doubles as its bit: codec 1 is 1, codec 2 is 2. With textFieldChanges at
        // 2 and textPushPending at 0, codec 2's record is skipped and codec 1's is shown. The bits
        // are only read here; handleTextField clears the pending one when the echo arrives.
        if ((textFieldChanges | textPushPending) & index)
            continue;
        // Each character stands for one byte of the wire, so this gives the UTF-8 bytes back;
        // without it a two-byte letter would show as two characters. The array is a named variable
        // because the view passed on points into it.
        const QByteArray bytes = latin1.toLatin1();
        showTextField(index, textFieldFromWire(std::string_view(bytes.constData(), std::size_t(bytes.size()))));
    }
    continueWith(sendGetNetworkConfig());
}

bool TarvoWidget::sendGetNetworkConfig()
{
    DeviceGetRequest request;
    request.items = items({KeyClientDefaultNetwork, KeyClientCodecMode});
    // Items that depend on a device option are requested only when its bit is set. A dual stream
    // value that was not requested reads as not enabled in the reply handler.
    if (deviceOptions & IpDstream)
        request.items.emplace_back(KeyClientDstreamMode);
    if (deviceOptions & IpDstreamMulti)
        request.items.emplace_back(KeyClientSecondaryNetwork);
    return postRequest(request, WidgetRequestKind::GetNetworkConfig);
}

void TarvoWidget::handleGetNetworkConfigReply(const DeviceGetRequest &, const RpcMessage &reply)
{
    if (!PageRequest::isGood(reply)) {
        setPanelState(PanelState::PanelFailed);
        return;
    }
    const CommandMessage &body = reply.body;
    setDefaultNetwork(WireRecords::shortText(body, KeyClientDefaultNetwork));
    TarvoAbstractDevice::setSecondaryNetwork(WireRecords::shortText(body, KeyClientSecondaryNetwork));
    const int codecModeRead = CodecMode::fromText(body.value(KeyClientCodecMode));
    // Only a single codec may stream twice.
    const bool dstream =
        codecModeRead == CodecMode::Single && body.value(KeyClientDstreamMode) == ValueEnabled;
    setDstreamMode(dstream ? 1 : 0);
    setCodecMode(codecModeRead);
    // Without a known mode sendGetCodec could not tell which codecs to ask for, so the chain ends
    // here.
    if (codecModeRead == CodecMode::Unknown) {
        setPanelState(PanelState::PanelFailed);
        return;
    }
    continueWith(sendGetCodec());
}

bool TarvoWidget::sendGetCodec()
{
    DeviceGetRequest request;
    if (codecMode == CodecMode::Single)
        request.items = items({KeyCodec1});
    else if (codecMode == CodecMode::Double)
        request.items = items({KeyCodec1, KeyCodec2});
    // Reached when the codec mode is neither single nor double. The state is set here as well, so
    // a caller that ignores the result still gets a failed panel.
    if (request.items.empty()) {
        setPanelState(PanelState::PanelFailed);
        return false;
    }
    return postRequest(request, WidgetRequestKind::GetCodec);
}

void TarvoWidget::handleGetCodecReply(const DeviceGetRequest &, const RpcMessage &reply)
{
    if (!PageRequest::isGood(reply)) {
        setPanelState(PanelState::PanelFailed);
        return;
    }
    setCodecCoding(1, CodingParameters::fromText(WireRecords::shortText(reply.body, KeyCodec1)));
    setCodecCoding(2, CodingParameters::fromText(WireRecords::shortText(reply.body, KeyCodec2)));
    // Has to come before the preset requests below: sendListCodingPresets posts nothing unless the
    // panel is ready.
    setPanelState(PanelState::PanelReady);
    // None of these changes the panel's state, whether it goes out or not.
    sendDoRequestCalls();
    // Both lists are fetched whatever the current mode, since each one belongs to a different
    // codec.
    sendListCodingPresets(CodecMode::Single);
    sendListCodingPresets(CodecMode::Double);
    sendGetSipRegistration(1);
    sendGetSipRegistration(2);
}

bool TarvoWidget::sendListDefaultNetwork()
{
    DeviceListRequest request;
    request.items = items({KeyClientDefaultNetwork});
    return postRequest(request, WidgetRequestKind::ListDefaultNetwork);
}

// Runs outside the initialisation chain, so a bad reply is ignored and leaves both the networks
// and the panel's state as they are.
void TarvoWidget::handleListDefaultNetworkReply(const DeviceListRequest &, const RpcMessage &reply)
{
    if (PageRequest::isGood(reply))
        takeAvailableNetworks(networksWithAoip(reply, KeyClientDefaultNetwork));
}

void TarvoWidget::takeAvailableNetworks(const QStringList &networks)
{
    // An unchanged list returns early, which spares the combos a refill.
    if (networks == availableNetworks)
        return;
    setAvailableNetworks(networks);
    // The default network keeps its value; setting it again reselects it in the combos that were
    // just refilled.
    setDefaultNetwork(defaultNetwork);
}

bool TarvoWidget::sendDoRequestCalls()
{
    return postRequest(RequestCallsRequest(), WidgetRequestKind::DoRequestCalls);
}

// The calls come as events of their own.
void TarvoWidget::handleDoRequestCallsReply(const RequestCallsRequest &, const RpcMessage &)
{
}

bool TarvoWidget::sendListCodingPresets(int mode)
{
    if (mode != CodecMode::Single && mode != CodecMode::Double)
        return false;
    const int codecIndex = mode == CodecMode::Single ? 1 : 2;
    DeviceListRequest request;
    request.codecMode = mode;
    request.items = items({KeyCodingPresets});
    // The state is tested first, so nothing is posted before the panel is ready. Once the request
    // is out, the combo is emptied until the reply fills it; otherwise the presets already held
    // are shown again.
    if (panelState == PanelState::PanelReady && postRequest(request, WidgetRequestKind::ListCodingPresets)) {
        codecWidget(codecIndex)->fillCodingPresetCombo({});
        return true;
    }
    restorePresets(codecIndex);
    return false;
}

// Puts back what the model holds after a request that was not sent or that failed. The list is
// filled first, then the coding is shown against it.
void TarvoWidget::restorePresets(int codecIndex)
{
    CodecWidget *panel = codecWidget(codecIndex);
    panel->fillCodingPresetCombo(codingPresetsFor(codecIndex));
    panel->showCoding(codec(codecIndex).coding);
}

void TarvoWidget::handleListCodingPresetsReply(const DeviceListRequest &request, const RpcMessage &reply)
{
    // Single-mode presets are codec 1's, double-mode ones codec 2's.
    const int codecIndex = request.codecMode == CodecMode::Single   ? 1
                           : request.codecMode == CodecMode::Double ? 2
                                                                    : 0;
    if (codecIndex == 0)
        return;
    if (!PageRequest::isGood(reply)) {
        restorePresets(codecIndex);
        return;
    }
    QList<CodingPreset> presets;
    for (const QString &record : WireRecords::records(reply.body, KeyCodingPresets, WireRecords::maxPresets,
                                                      WireRecords::maxShortBytes))
        presets.append(CodingPreset::fromText(record));
    setCodingPresets(codecIndex, presets);
    // The coding is the one already held; it is set again after the presets, in the same order as
    // in restorePresets.
    setCodecCoding(codecIndex, codec(codecIndex).coding);
}

bool TarvoWidget::sendGetSipRegistration(int account)
{
    DeviceGetRequest request;
    request.sipAccount = account;
    request.items = items({KeyClientSipRegistration, KeySipRegistrationError});
    return postRequest(request, WidgetRequestKind::GetSipRegistration);
}

void TarvoWidget::handleGetSipRegistrationReply(const DeviceGetRequest &request, const RpcMessage &reply)
{
    if (!PageRequest::isGood(reply))
        return;
    // The account is taken from the request, and only accounts 1 and 2 are accepted.
    const int account = request.sipAccount;
    if (account != 1 && account != 2)
        return;
    // Any state other than the registered value, a missing one included, counts as not registered;
    // the error text is passed on in both cases.
    setSipRegistration(account, reply.body.value(KeyClientSipRegistration) == ValueRegistered,
                       WireRecords::shortText(reply.body, KeySipRegistrationError));
}
