#ifndef TARVO_TEST_SPINUNTIL_H
#define TARVO_TEST_SPINUNTIL_H

#include <functional>

// Runs the event loop without a pause between passes until the condition
// holds; false after ms. QTest's waits sleep between passes, and a link
// handles a burst of frames a turn per pass.
bool spinUntil(const std::function<bool()> &condition, int ms);

#endif // TARVO_TEST_SPINUNTIL_H
