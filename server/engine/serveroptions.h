#ifndef TARVO_SERVEROPTIONS_H
#define TARVO_SERVEROPTIONS_H

// The server program's application options, filled from its configuration
// file and applied by the main window. A plain copyable record.
class ServerOptions
{
public:
    int logMaxSize = 512;           // KB per log file; below 1 means no limit
    int logMaxFiles = 25;           // files kept; 0 or less means no limit
    int maxCapacity = 100;          // call-history entries kept
    bool monitorFileChanges = false; // watch the program directory for the phone book
};

#endif // TARVO_SERVEROPTIONS_H
