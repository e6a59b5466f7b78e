/*
 * Tests a history entry against the codec's state in a fixed order and returns the text for the
 * first obstacle found.
 */
#include "historydial.h"

#include "callhistoryentry.h"

#include <QCoreApplication>

// The texts belong to the codec panel's catalogue.
QString HistoryDial::refusal(const CallHistoryEntry &entry, const Codec &codec)
{
    if (entry.numbers.isEmpty())
        return QCoreApplication::translate("CodecWidget", "No number to dial!");
    if (!codec.networkOffered || (codec.codecIndex == 2 && entry.network != codec.defaultNetwork))
        return QCoreApplication::translate("CodecWidget", "Network not available for this codec!");
    // The default network passes even while the other codec is busy. Codec 2 gets here only with
    // that network, so this refusal never concerns it.
    if (codec.otherCodecBusy && entry.network != codec.defaultNetwork)
        return QCoreApplication::translate("CodecWidget", "Connection already established on another network!");
    return QString();
}
