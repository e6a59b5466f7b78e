#ifndef TARVO_TEST_MODALSCRIPT_H
#define TARVO_TEST_MODALSCRIPT_H

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QWidget;

// Hands every modal widget that becomes active to the answer, each once:
// nested questions are answered while the outer dialog waits.
class ModalScript : public QObject
{
public:
    explicit ModalScript(std::function<void(QWidget *)> answer);

    // How many modal widgets were handed to the answer.
    int answeredCount() const { return int(seen.size()); }

private:
    void poll();

    std::function<void(QWidget *)> answer;
    QList<QPointer<QWidget>> seen;
    QTimer timer;
};

#endif // TARVO_TEST_MODALSCRIPT_H
