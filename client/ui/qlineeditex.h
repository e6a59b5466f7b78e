#ifndef TARVO_CLIENT_QLINEEDITEX_H
#define TARVO_CLIENT_QLINEEDITEX_H

#include <QLineEdit>

class CodecWidget;
class QMenu;

namespace CodecWidgetUI {

// A codec panel's party line, whose context menu can also forget the number
// to dial.
class QLineEditEx : public QLineEdit
{
public:
    explicit QLineEditEx(CodecWidget *owner);

    // The standard menu with "Clear speed dial number" at its end, enabled
    // only with a number to dial and no call on the codec. The caller owns it.
    QMenu *createContextMenu();

    CodecWidget *owner;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
};

} // namespace CodecWidgetUI

#endif // TARVO_CLIENT_QLINEEDITEX_H
