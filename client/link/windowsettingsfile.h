#ifndef TARVO_CLIENT_WINDOWSETTINGSFILE_H
#define TARVO_CLIENT_WINDOWSETTINGSFILE_H

#include <QByteArray>
#include <QString>

// The client window's settings file: the main window's state, position and
// size and the phone-book dialog's size and name-column width, kept from
// one run to the next. Widget-free: the window reads and applies the values.
// The attribute "wigth" is the file's own spelling, kept for old files.
class WindowSettingsFile
{
public:
    struct MainWindow
    {
        int state = 0;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    struct PhoneBookDialog
    {
        int width = 350;
        int height = 418;
        int nameColWidth = -1;
    };

    // What a read found worth applying.
    struct Found
    {
        bool size = false;     // main window width and height both at least 1
        bool position = false; // and x and y both at least 0
        bool state = false;    // and state a number
        bool dialogSize = false;
        bool nameColWidth = false;
    };

    // The whole document: ISO-8859-1, indented by two, no line break at its end.
    QByteArray document() const;
    // Atomically replaces the file; the old file stays when that fails.
    bool write(const QString &path) const;
    // A missing or foreign file finds nothing; nothing is reported.
    Found read(const QString &path);

    MainWindow mainWindow;
    PhoneBookDialog phoneBookDialog;
};

#endif // TARVO_CLIENT_WINDOWSETTINGSFILE_H
