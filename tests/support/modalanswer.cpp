#include "modalanswer.h"

#include <QApplication>
#include <QWidget>

ModalAnswer::ModalAnswer(std::function<void(QWidget *)> answer)
    : answer(std::move(answer))
{
    timer.setInterval(5);
    connect(&timer, &QTimer::timeout, this, &ModalAnswer::poll);
    timer.start();
}

void ModalAnswer::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || done)
        return;
    done = true;
    timer.stop();
    answer(modal);
}
