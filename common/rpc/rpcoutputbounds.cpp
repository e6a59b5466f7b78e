/*
 * Holds the process-wide pair of bounds behind the class's inline checks.
 */
#include "rpcoutputbounds.h"

namespace {

qint64 softBound = RpcOutputBounds::defaultSoft;
qint64 hardBound = RpcOutputBounds::defaultHard;

} // namespace

qint64 RpcOutputBounds::soft()
{
    return softBound;
}

qint64 RpcOutputBounds::hard()
{
    return hardBound;
}

void RpcOutputBounds::setForTesting(qint64 soft, qint64 hard)
{
    softBound = soft > 0 ? soft : defaultSoft;
    // With soft at 64 MB and hard at 0 both become 64 MB, so hard never falls below soft.
    hardBound = hard > softBound ? hard : qMax(softBound, defaultHard);
}
