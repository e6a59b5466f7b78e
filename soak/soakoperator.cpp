/*
 * Plays one operator against the server and keeps a picture of its devices. When the link comes
 * up, refresh() asks for every device's state and calls, and received() then keeps the view
 * current from the server's events. request() stores a callback in pending under the call's id;
 * completed() takes it out again, or stateChanged() does when the link is lost. Each request is
 * thus counted once, as answered or failed.
 */
#include "soakoperator.h"

#include "rpcasynccall.h"
#include "rpcasynccalldata.h"
#include "rpcmessage.h"

#include <charconv>

namespace {

// Reads leading digits and ignores what follows, so "12x" gives 12. Empty text, text without a
// number and a value too large for int give the fallback.
int number(std::string_view text, int fallback)
{
    int value = fallback;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc())
        return fallback;
    return value;
}

// "device.7" gives 7. Any other source gives 0, which received() drops because device ids start at
// 1.
int deviceOf(std::string_view source)
{
    constexpr std::string_view prefix = "device.";
    if (source.substr(0, prefix.size()) != prefix)
        return 0;
    return number(source.substr(prefix.size()), 0);
}

} // namespace

SoakOperator::SoakOperator(quint16 serverPort, int deviceCount, QObject *parent)
    : QObject(parent)
    , port(serverPort)
    , deviceCount(deviceCount)
{
    // Connected before open() can be called, so the first state change is not missed.
    QObject::connect(&link, &RpcConnection::messageCompleted, this, &SoakOperator::completed);
    QObject::connect(&link, &RpcConnection::messageReceived, this, &SoakOperator::received);
    QObject::connect(&link, &RpcConnection::stateChanged, this,
                     [this](RpcConnection::ConnectionState state) { stateChanged(state); });
}

void SoakOperator::open()
{
    link.connect(QStringLiteral("127.0.0.1"), port);
}

void SoakOperator::close()
{
    link.disconnect();
}

bool SoakOperator::isConnected() const
{
    return link.state == RpcConnection::ConnectedState;
}

void SoakOperator::stateChanged(int state)
{
    if (state == RpcConnection::ConnectedState) {
        // The refresh goes out before connected() is emitted, so requests a listener sends in
        // response come after it.
        refresh();
        emit connected();
    } else if (state == RpcConnection::UnconnectedState) {
        // Calls that were cancelled with the link end in messageCompleted;
        // anything left can never be answered now.
        const auto left = std::move(pending);
        // The entries now belong to the local map. A callback may send a new request and so change
        // pending, which must not disturb the loop below.
        pending.clear();
        for (const auto &entry : left) {
            ++failed;
            if (entry.second)
                entry.second(false, RpcMessage());
        }
    }
}

void SoakOperator::refresh()
{
    // What was seen before the link came up is stale; the answers below and
    // the events after them are what counts.
    for (auto &device : devices)
        device.second.calls.clear();
    for (int id = 1; id <= deviceCount; ++id) {
        const std::string target = "target:device." + std::to_string(id) + ";";
        request("PARAM;" + target + "GET:connectionState;GET:deviceState;",
                [this, id](bool ok, const RpcMessage &answer) {
                    // On failure the view keeps its last state; only its calls were cleared above.
                    if (!ok)
                        return;
                    DeviceView &view = devices[id];
                    view.connected = answer.body.value("connectionState") == std::string_view("connected");
                    // -3 is also the starting value in DeviceView, so a missing or unreadable
                    // state looks like one never reported.
                    view.deviceState = number(answer.body.value("deviceState"), -3);
                    if (!view.connected)
                        view.calls.clear();
                });
        // Sent without a callback: its answer is merely counted, and the view's calls are filled
        // from commStatus events in received().
        request("DO;action:requestCalls;" + target);
    }
}

void SoakOperator::request(const std::string &text, const Answer &done)
{
    const RpcAsyncCall call = link.asyncCall(
        RpcMessage::createRequest(CommandMessage(std::string_view(text))), rpcDefaultTimeout * 4);
    // A call that could not leave never enters pending. Its callback runs here, before request()
    // returns, so callers must be ready for that.
    if (!call.data() || call.data()->errorCode != 0) {
        ++failed;
        if (done)
            done(false, RpcMessage());
        return;
    }
    // Stored even when done is empty, because completed() counts only the ids it finds here.
    pending[call.data()->id] = done;
}

void SoakOperator::completed(const RpcMessage &message)
{
    const auto it = pending.find(message.id);
    if (it == pending.end())
        return;
    // Copied and erased before it is called, so the callback finds its own request already gone
    // from pending and may send another.
    const Answer done = it->second;
    pending.erase(it);
    // A response that doesn't say "OK" counts as failed too, although the server did answer.
    const bool ok = message.type == RpcMessage::ResponseMessage
                    && message.body.value("return") == std::string_view("OK");
    ++(ok ? answered : failed);
    if (done)
        done(ok, message);
}

void SoakOperator::received(const RpcMessage &message)
{
    if (message.type != RpcMessage::SignalMessage)
        return;
    // Counts every signal, including those for devices outside the range and for links the view
    // doesn't follow.
    ++events;
    const CommandMessage &body = message.body;
    const int id = deviceOf(body.value("source"));
    if (id < 1 || id > deviceCount)
        return;
    DeviceView &view = devices[id];
    const std::string_view type = body.value("eventType");
    if (type == std::string_view("deviceStatus")) {
        view.connected = body.value("connectionState") == std::string_view("connected");
        view.deviceState = number(body.value("deviceState"), -3);
        // A disconnected device can hold no live calls, so they go without waiting for an event
        // for each.
        if (!view.connected)
            view.calls.clear();
    } else if (type == std::string_view("commStatus")) {
        // Only audio calls are kept in the view.
        if (body.value("commLink") != std::string_view("audio"))
            return;
        const int call = number(body.value("id"), -1);
        const std::string_view status = body.value("commStatus");
        // The two end states remove the call, and erasing an unknown id does nothing. Any other
        // status adds the call or updates it, so a call first seen midway is picked up as well.
        if (status == std::string_view("disconnected") || status == std::string_view("invalid"))
            view.calls.erase(call);
        else
            view.calls[call] = std::string(body.value("callStatus"));
    }
}
