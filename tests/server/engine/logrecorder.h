#ifndef TARVO_TEST_LOGRECORDER_H
#define TARVO_TEST_LOGRECORDER_H

#include <QStringList>
#include <QtGlobal>

// Keeps the text of every log message written while it lives, and keeps
// them off the console.
class LogRecorder
{
public:
    LogRecorder();
    ~LogRecorder();

    int count(const QString &text) const;

    static QStringList lines;

private:
    QtMessageHandler previous;
};

#endif // TARVO_TEST_LOGRECORDER_H
