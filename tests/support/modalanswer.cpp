#include "modalanswer.h"

#include <QApplication>
#include <QWidget>

ModalAnswer::ModalAnswer(std::function<void(QWidget *)> answer, Scope scope)
    : answer(std::move(answer))
    , scope(scope)
{
    timer.setInterval(5);
    connect(&timer, &QTimer::timeout, this, &ModalAnswer::poll);
    timer.start();
}

void ModalAnswer::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
        return;
    for (const QPointer<QWidget> &widget : std::as_const(seen)) {
        if (widget == modal)
            return;
    }
    seen.append(modal);
    if (scope == NextModal) {
        timer.stop();
        answer(modal);
        return;
    }
    // Answered from an event of its own: a timer does not fire again while
    // its own timeout runs, and a nested question would wait.
    QMetaObject::invokeMethod(
        this,
        [this, widget = QPointer<QWidget>(modal)] {
            if (widget)
                this->answer(widget);
        },
        Qt::QueuedConnection);
}
