#ifndef TARVO_CLIENT_QPLAINTEXTEDITEX_H
#define TARVO_CLIENT_QPLAINTEXTEDITEX_H

#include <QPlainTextEdit>

class CodecWidget;
class QMenu;

namespace CodecWidgetUI {

// A codec panel's free text, whose context menu can also empty it.
class QPlainTextEditEx : public QPlainTextEdit
{
public:
    explicit QPlainTextEditEx(CodecWidget *owner);

    // The standard menu with "Delete All" at its end, enabled only when
    // there is text. The caller owns it.
    QMenu *createContextMenu();

    CodecWidget *owner;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
};

} // namespace CodecWidgetUI

#endif // TARVO_CLIENT_QPLAINTEXTEDITEX_H
