#include "modalscript.h"

#include <QApplication>
#include <QWidget>

ModalScript::ModalScript(std::function<void(QWidget *)> answer)
    : answer(std::move(answer))
{
    timer.setInterval(5);
    connect(&timer, &QTimer::timeout, this, &ModalScript::poll);
    timer.start();
}

void ModalScript::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
        return;
    for (const QPointer<QWidget> &widget : std::as_const(seen)) {
        if (widget == modal)
            return;
    }
    seen.append(modal);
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
