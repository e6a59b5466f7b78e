#ifndef TARVO_RPCOUTPUTBOUNDS_H
#define TARVO_RPCOUTPUTBOUNDS_H

#include <QtGlobal>

// The bounds every link keeps on the bytes written but not yet taken by its
// peer. Above the soft bound a link reads nothing more until its peer has
// taken its answers down to half of it (so that reading does not flap on
// and off at the bound); above the hard bound the link is dropped.
class RpcOutputBounds
{
public:
    static constexpr qint64 defaultSoft = 4 * 1024 * 1024;
    static constexpr qint64 defaultHard = 32 * 1024 * 1024;

    static qint64 soft();
    static qint64 hard();
    // Bounds of 0 or less, or a hard bound not above the soft one, fall
    // back to the defaults.
    static void setForTesting(qint64 soft, qint64 hard);

    static bool isOverSoft(qint64 unsent) { return unsent > soft(); }
    static bool isOverHard(qint64 unsent) { return unsent > hard(); }
    // Reading held back by the soft bound goes on from here.
    static bool allowsResume(qint64 unsent) { return unsent <= soft() / 2; }
};

#endif // TARVO_RPCOUTPUTBOUNDS_H
