#ifndef TARVO_TEST_TURNWHEEL_H
#define TARVO_TEST_TURNWHEEL_H

class QWidget;

// Turns the mouse wheel by delta (120 a notch; negative: towards the user)
// over the middle of target, as the system would: the event is spontaneous,
// so that a widget that ignores it hands it on to its parents.
void turnWheel(QWidget *target, int delta);

#endif // TARVO_TEST_TURNWHEEL_H
