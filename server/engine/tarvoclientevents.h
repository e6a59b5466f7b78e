#ifndef TARVO_TARVOCLIENTEVENTS_H
#define TARVO_TARVOCLIENTEVENTS_H

#include "rpcmessage.h"

#include <QtGlobal>

class CommandMessage;
class SipRegistration;
class TarvoBaseConnection;
class TarvoDevice;

// The events the server pushes to its operator clients about one device.
// Each builder returns a finished signal message (id -1) whose EVENT body
// names the event type and the device in "source"; only the commStatus
// builder changes anything, the connection's resolved party.
class TarvoClientEvents
{
public:
    TarvoClientEvents() = delete;

    // Levels copied from the codec's EVENT; a missing level is sent empty.
    static RpcMessage buildAudioLevelsEvent(const TarvoDevice &device,
                                            const CommandMessage &codecEvent);
    // The same for the device of that id; touches no device, for the relay's threads.
    static RpcMessage buildAudioLevelsEvent(quint32 deviceId, const CommandMessage &codecEvent);
    static RpcMessage buildDeviceStatusEvent(const TarvoDevice &device);
    // The first record built after a remote address is known resolves the
    // party once: ISDN prefix rule for incoming calls, then the phone book.
    static RpcMessage buildCommStatusEvent(const TarvoDevice &device,
                                           TarvoBaseConnection &connection);
    // Index 2 is codec 2's text field, any other codec 1's.
    static RpcMessage buildTextFieldEvent(const TarvoDevice &device, int codecIndex);
    static RpcMessage buildDefaultNetworkEvent(const TarvoDevice &device,
                                               const CommandMessage &codecEvent);
    static RpcMessage buildSecondaryNetworkEvent(const TarvoDevice &device,
                                                 const CommandMessage &codecEvent);
    static RpcMessage buildAvailableNetworksEvent(const TarvoDevice &device);
    static RpcMessage buildSipRegistrationEvent(const TarvoDevice &device,
                                                const SipRegistration &registration);
    static RpcMessage buildDefaultCodecEvent(const TarvoDevice &device,
                                             const CommandMessage &codecEvent);
};

#endif // TARVO_TARVOCLIENTEVENTS_H
