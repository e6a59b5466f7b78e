#ifndef TARVO_TEST_MODALANSWER_H
#define TARVO_TEST_MODALANSWER_H

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QWidget;

// Answers modal dialogs headless: each modal widget that becomes active is
// handed to the answer once, which reads it and closes it. By default only
// the next one is answered; with EveryModal, nested questions are answered
// too while the outer dialog waits.
class ModalAnswer : public QObject
{
public:
    enum Scope { NextModal, EveryModal };

    explicit ModalAnswer(std::function<void(QWidget *)> answer, Scope scope = NextModal);

    bool answered() const { return !seen.isEmpty(); }
    // How many modal widgets were handed to the answer.
    int answeredCount() const { return int(seen.size()); }

private:
    void poll();

    std::function<void(QWidget *)> answer;
    const Scope scope;
    QList<QPointer<QWidget>> seen;
    QTimer timer;
};

#endif // TARVO_TEST_MODALANSWER_H
