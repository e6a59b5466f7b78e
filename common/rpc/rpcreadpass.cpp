/*
 * Ends a read pass on elapsed time, reporting the end once.
 */
#include "rpcreadpass.h"

bool RpcReadPass::endIfTimeUp()
{
    if (over || !clock.isValid() || clock.nsecsElapsed() <= nanoseconds)
        return false;
    over = true;
    return true;
}
