/*
 * Carries the phone-book dialog's size and start page between openings: fromDialog reads a dialog,
 * and PhoneBookWidget::applyGeometry puts a record on one.
 */
#include "phonebookdialoggeometry.h"

#include "phonebookwidget.h"

#include <QtGlobal>

PhoneBookDialogGeometry PhoneBookDialogGeometry::fromDialog(const PhoneBookWidget &dialog)
{
    PhoneBookDialogGeometry geometry;
    geometry.minWidth = dialog.minimumWidth();
    geometry.minHeight = dialog.minimumHeight();
    // A dialog 300 wide with a minimum of 350 is recorded as 350.
    geometry.width = qMax(dialog.width(), geometry.minWidth);
    geometry.height = qMax(dialog.height(), geometry.minHeight);
    geometry.lastDialPage = dialog.lastDialPage;
    geometry.nameColWidth = dialog.nameColWidth;
    return geometry;
}

PhoneBookDialogGeometry &PhoneBookDialogGeometry::shared()
{
    static PhoneBookDialogGeometry geometry;
    return geometry;
}

void PhoneBookDialogGeometry::setWidth(int value)
{
    // Uses the minimum as it is now; raising minWidth later does not widen a stored width.
    width = qMax(minWidth, value);
}

void PhoneBookDialogGeometry::setHeight(int value)
{
    height = qMax(minHeight, value);
}
