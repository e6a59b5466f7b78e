#ifndef TARVO_TEST_MESSAGERECORDER_H
#define TARVO_TEST_MESSAGERECORDER_H

#include <QStringList>
#include <QtGlobal>

// Records the texts of Qt's messages while it lives, in place of the
// previous handler, and keeps them off the console (a fatal message is still
// printed). One recorder at a time.
class MessageRecorder
{
public:
    // WithLevel puts "debug ", "error " or "other " before each text.
    enum Form { TextOnly, WithLevel };

    explicit MessageRecorder(Form form = TextOnly);
    ~MessageRecorder();

    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    QStringList texts() const { return lines; }
    // Texts with this part, in order; how many there are; whether any is.
    QStringList matching(const QString &part) const;
    int count(const QString &part) const;
    bool contains(const QString &part) const { return count(part) > 0; }

    // Every text recorded since the recorder started.
    static QStringList lines;

    // The messages as the log writes them, level word and text without the
    // time of day (" warn  \"text\" "), that have this part, in order.
    QStringList logged(const QString &part) const;

private:
    QtMessageHandler previous;
};

#endif // TARVO_TEST_MESSAGERECORDER_H
