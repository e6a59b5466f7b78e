#ifndef TARVO_SERVERKEYWORDS_H
#define TARVO_SERVERKEYWORDS_H

#include <string_view>

// Targets, keys, values and actions of the operators' requests that only the
// server's router reads; the rest of the vocabulary is in CommandKeywords.
namespace ServerKeywords {

inline constexpr std::string_view TargetDevicePrefix = "device.";
inline constexpr std::string_view KeyHeartbeat = "heartbeat";
inline constexpr std::string_view ValueAlive = "alive";
inline constexpr std::string_view KeyDatagramPort = "datagramPort";
inline constexpr std::string_view KeyCodingPresets = "codingPresets";
inline constexpr std::string_view ActionRequestCalls = "requestCalls";
inline constexpr std::string_view ActionRebootDevice = "rebootDevice";
inline constexpr std::string_view ActionSetupCall = "setupCall";
inline constexpr std::string_view ActionHangupCall = "hangupCall";

} // namespace ServerKeywords

#endif // TARVO_SERVERKEYWORDS_H
