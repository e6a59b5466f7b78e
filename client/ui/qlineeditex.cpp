/*
 * Adds one action to the edit's standard context menu and ties it to the codec panel. Each menu
 * request builds a new menu, so the action's state follows the panel as it is at that moment, and
 * choosing the action runs the panel's own clearCallInfo().
 */
#include "qlineeditex.h"

#include "codecwidget.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>

namespace CodecWidgetUI {

QLineEditEx::QLineEditEx(CodecWidget *codecPanel)
    : QLineEdit(codecPanel)
    , owner(codecPanel)
{
}

QMenu *QLineEditEx::createContextMenu()
{
    QMenu *menu = createStandardContextMenu();
    QAction *clear = menu->addAction(QCoreApplication::translate("CodecWidgetUI::QLineEditEx",
                                                                 "Clear speed dial number"));
    // States 4 to 7: a call is set up, up, losing sync or released.
    const bool inCall = owner && owner->displayState >= CodecDisplayState::DisplayCallSetup
                        && owner->displayState <= CodecDisplayState::DisplayReleasing;
    const bool enabled = owner && !owner->callInfo.numbers.isEmpty() && !inCall;
    clear->setEnabled(enabled);
    if (enabled)
        QObject::connect(clear, &QAction::triggered, owner, &CodecWidget::clearCallInfo);
    return menu;
}

void QLineEditEx::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createContextMenu();
    menu->exec(event->globalPos());
    // exec() returns once the menu has closed; the menu belongs to this method and goes here.
    delete menu;
}

} // namespace CodecWidgetUI
