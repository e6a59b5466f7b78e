#ifndef TARVO_TEST_MODALANSWER_H
#define TARVO_TEST_MODALANSWER_H

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QWidget;

// Answers the next modal dialog headless: once a modal widget is active,
// hands it to the answer, which reads it and closes it.
class ModalAnswer : public QObject
{
public:
    explicit ModalAnswer(std::function<void(QWidget *)> answer);

    bool answered() const { return done; }

private:
    void poll();

    std::function<void(QWidget *)> answer;
    QTimer timer;
    bool done = false;
};

#endif // TARVO_TEST_MODALANSWER_H
