#ifndef TARVO_CLIENT_PHONEBOOKDIALOGGEOMETRY_H
#define TARVO_CLIENT_PHONEBOOKDIALOGGEOMETRY_H

class PhoneBookWidget;

// The phone-book dialog's size, minimum size, name-column width and the
// page it opens on, kept from one opening to the next. The program keeps
// one record, shared by every codec panel and the window settings.
class PhoneBookDialogGeometry
{
public:
    PhoneBookDialogGeometry() = default;

    // The record a closing dialog leaves: never smaller than its minimum.
    static PhoneBookDialogGeometry fromDialog(const PhoneBookWidget &dialog);
    // The program's one record (GUI thread only).
    static PhoneBookDialogGeometry &shared();

    // Never below the minimum.
    void setWidth(int value);
    void setHeight(int value);

    int minWidth = 350;
    int minHeight = 418;
    int width = 350;
    int height = 418;
    int lastDialPage = 0;
    // Below 1: not set.
    int nameColWidth = -1;
};

#endif // TARVO_CLIENT_PHONEBOOKDIALOGGEOMETRY_H
