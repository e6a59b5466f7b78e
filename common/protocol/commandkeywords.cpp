/*
 * Turns cause texts into numeric codes, and codec keywords into index numbers and back.
 * causeCode() searches causeTexts and computes the code from the digits at the start of the
 * matching text, so no separate table of numbers has to be kept in step. codecIndex() and
 * codecValue() form a pair, each with its own fallback.
 */
#include "commandkeywords.h"

#include <array>

namespace CommandKeywords {

namespace {

// The size has to equal the number of entries: a missing one would leave an empty text at the end,
// which an empty causeText would match with no digits to read.
constexpr std::array<std::string_view, 75> causeTexts = {
    Cause001LocationUnavailable,
    Cause002NetworkUnreachable,
    Cause003WrongFormat,
    Cause004InvalidFile,
    Cause005DestinationUnreachable,
    Cause006FileCorrupted,
    Cause007WrongVersion,
    Cause008WrongUnit,
    Cause009SdcardMissing,
    Cause010SimMissing,
    Cause011SimLocked,
    Cause012NoGpsFix,
    Cause013NotAttached,
    Cause014PppTimeout,
    Cause015NotAllowed,
    Cause016NoSignal,
    Cause017SimBusy,
    Cause018PhSimPin,
    Cause019PhFsimPin,
    Cause020PhFsimPuk,
    Cause021PhNetPin,
    Cause022PhNetPuk,
    Cause023PhNetsubPin,
    Cause024PhNetsubPuk,
    Cause025PhSpPin,
    Cause026PhSpPuk,
    Cause027PhCorpPin,
    Cause028PhCorpPuk,
    Cause100WrongPassword,
    Cause101ParameterNotSet,
    Cause102UnknownParameter,
    Cause103ParameterSetError,
    Cause104MandatoryParameterMissing,
    Cause105InvalidValue,
    Cause106InvalidId,
    Cause107NoSpaceLeft,
    Cause108InvalidConfig,
    Cause109NotSupported,
    Cause110NotAvailable,
    Cause111FilenameAlreadyExists,
    Cause112FileNotFound,
    Cause113UnknownDestination,
    Cause114Unimplemented,
    Cause115ResourceBusy,
    Cause116InvalidState,
    Cause117Timeout,
    Cause118ResourceUnavailable,
    Cause119RemoteAddressMissing,
    Cause120NoConnection,
    Cause121NoIncomingCallPending,
    Cause122PinRequired,
    Cause123NotRegistered,
    Cause124PukRequired,
    Cause125Pin2Required,
    Cause126Puk2Required,
    Cause127ConnectionActive,
    Cause128LoopControlActive,
    Cause129MobileDataServiceOff,
    Cause130MobileDataServiceFailure,
    Cause131MobileDataServiceProcessing,
    Cause132UsbHostConnected,
    Cause133NotAvailableOn4g,
    Cause134NoCable,
    Cause135WifiOff,
    Cause136WifiFailure,
    Cause137WifiConnecting,
    Cause138AccountNotAccepted,
    Cause139IncompatibleWithSip1,
    Cause140InconsistantWithSip2,
    Cause141Sip1NotConfigured,
    Cause200UnknownError,
    Cause201HardwareError,
    Cause202FileSystemError,
    Cause203OsError,
    Cause204UnknownCommand,
};

} // namespace

int causeCode(std::string_view causeText)
{
    for (std::string_view cause : causeTexts) {
        // The whole text must match, and each entry must start with three digits: one beginning
        // with 115 gives 1 * 100 + 1 * 10 + 5 = 115.
        if (cause == causeText)
            return (cause[0] - '0') * 100 + (cause[1] - '0') * 10 + (cause[2] - '0');
    }
    // An unmatched text gets the same code as an entry starting with 200.
    return 200;
}

int codecIndex(std::string_view codecValue)
{
    if (codecValue == ValueCodec1)
        return 1;
    if (codecValue == ValueCodec2)
        return 2;
    // 0 means neither codec; codecValue() does not preserve it and gives ValueCodec1.
    return 0;
}

std::string_view codecValue(int codecIndex)
{
    return codecIndex == 2 ? ValueCodec2 : ValueCodec1;
}

} // namespace CommandKeywords
