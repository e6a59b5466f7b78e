#ifndef TARVO_TEST_LOGCAPTURE_H
#define TARVO_TEST_LOGCAPTURE_H

#include <QStringList>
#include <QtGlobal>

// Keeps every log text written while it lives.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();

    bool contains(const QString &text) const;
    int count(const QString &text) const;

    static QStringList lines;

private:
    QtMessageHandler previous;
};

#endif // TARVO_TEST_LOGCAPTURE_H
