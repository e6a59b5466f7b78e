#ifndef TARVO_CLIENT_SCREENFIT_H
#define TARVO_CLIENT_SCREENFIT_H

#include <QRect>

// Window geometry from a file, made to fit the screens there are now: a
// size no larger than the screen it lands on, a place that keeps it whole
// on that screen.
namespace ScreenFit {

// wanted on the screen it overlaps most (the primary screen when none);
// unchanged when there is no screen at all.
QRect fitted(const QRect &wanted);

} // namespace ScreenFit

#endif // TARVO_CLIENT_SCREENFIT_H
