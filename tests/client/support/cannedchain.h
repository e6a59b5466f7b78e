#ifndef TARVO_TEST_CANNEDCHAIN_H
#define TARVO_TEST_CANNEDCHAIN_H

#include <QByteArray>

class FakeServer;
class TarvoClient;

// The server's answers that bring a device panel through its
// initialisation to a ready panel, as the server words them.
namespace CannedChain {

struct Device
{
    QByteArray model = "tarvo5ip";
    QByteArray options = "2";
    QByteArray address = "192.0.2.15";
    QByteArray port = "80";
    QByteArray codecMode = "double";
    QByteArray dstreamMode = "disabled";
    QByteArray defaultNetwork = "eth.1";
    QByteArray secondaryNetwork;
    // Records of "codec.N" and a name.
    QByteArray codecs = "codec.1\x1E" "Studio A\x1D" "codec.2\x1E" "Studio B";
    QByteArray networks = "eth.1\x1D" "isdn.1";
    QByteArray textFields;
    QByteArray coding1 = "G722";
    QByteArray coding2 = "PCMA";
};

// Sets the answers of every request of the initialisation.
void answer(FakeServer &server, const Device &device = Device());

// Connects the client to the fake server; true once connected.
bool connect(TarvoClient &client, const FakeServer &server);

} // namespace CannedChain

#endif // TARVO_TEST_CANNEDCHAIN_H
