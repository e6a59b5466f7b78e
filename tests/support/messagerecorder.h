#ifndef TARVO_TEST_MESSAGERECORDER_H
#define TARVO_TEST_MESSAGERECORDER_H

#include <QStringList>
#include <QtGlobal>

// Records the texts of Qt's messages while it lives, in place of the
// previous handler.
class MessageRecorder
{
public:
    MessageRecorder();
    ~MessageRecorder();

    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    QStringList texts() const;
    // Texts with this part, in order.
    QStringList matching(const QString &part) const;
    // The messages as the log writes them, level word and text without the
    // time of day (" warn  \"text\" "), that have this part, in order.
    QStringList logged(const QString &part) const;

private:
    QtMessageHandler previous;
};

#endif // TARVO_TEST_MESSAGERECORDER_H
