#ifndef TARVO_TEST_NODISPLAYENVIRONMENT_H
#define TARVO_TEST_NODISPLAYENVIRONMENT_H

#include <QProcessEnvironment>

// This process's environment without a display (no DISPLAY, no
// WAYLAND_DISPLAY) and with a Qt platform that needs one: a program started
// with it fails as soon as it asks for the display.
QProcessEnvironment noDisplayEnvironment();

#endif // TARVO_TEST_NODISPLAYENVIRONMENT_H
