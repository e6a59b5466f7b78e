/*
 * Extends the text field's standard context menu with an action that the codec panel carries out:
 * the text is not emptied here but by the owner's clearTextField(). A menu lives for one request
 * only.
 */
#include "qplaintexteditex.h"

#include "codecwidget.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>

namespace CodecWidgetUI {

QPlainTextEditEx::QPlainTextEditEx(CodecWidget *codecPanel)
    : QPlainTextEdit(codecPanel)
    , owner(codecPanel)
{
}

QMenu *QPlainTextEditEx::createContextMenu()
{
    QMenu *menu = createStandardContextMenu();
    QAction *clear =
        menu->addAction(QCoreApplication::translate("CodecWidgetUI::QPlainTextEditEx", "Delete All"));
    // Without an owner nobody could do the clearing, so the action stays disabled even with text.
    const bool enabled = owner && !toPlainText().isEmpty();
    clear->setEnabled(enabled);
    if (enabled)
        QObject::connect(clear, &QAction::triggered, owner, &CodecWidget::clearTextField);
    return menu;
}

void QPlainTextEditEx::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createContextMenu();
    menu->exec(event->globalPos());
    delete menu;
}

} // namespace CodecWidgetUI
