/*
 * Paints the cells of the device list itself instead of leaving them to the style. The first two
 * columns show the item's own text; the next two turn a state number stored in the item into a
 * colour and a translated text, through one pair of static functions for the connection and
 * another for the device. As the base class's paint is not called, a selected or focused cell
 * looks like any other.
 */
#include "tarvodevicedelegate.h"

#include "rpcconnection.h"
#include "tarvodevice.h"
#include "tarvodeviceview.h"

#include <QPainter>
#include <QStandardItemModel>

const QColor TarvoDeviceDelegate::green(34, 149, 31);
const QColor TarvoDeviceDelegate::yellow(234, 222, 22);
const QColor TarvoDeviceDelegate::red(212, 44, 44);
const QColor TarvoDeviceDelegate::paleGreen(178, 207, 175);

TarvoDeviceDelegate::TarvoDeviceDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

// Works on a copy, so the font passed in keeps its weight.
QFont TarvoDeviceDelegate::cellFont(const QFont &font)
{
    QFont bold = font;
    bold.setWeight(QFont::Bold);
    return bold;
}

QColor TarvoDeviceDelegate::connectionColour(int state)
{
    switch (state) {
    case RpcConnection::ConnectedState:
        return green;
    case RpcConnection::ConnectingState:
        return yellow;
    // Any other value, an unknown one included, counts as not connected; connectionText falls back
    // in the same way, so colour and words agree.
    default:
        return red;
    }
}

QString TarvoDeviceDelegate::connectionText(int state)
{
    switch (state) {
    case RpcConnection::ConnectedState:
        return tr("Connected");
    case RpcConnection::ConnectingState:
        return tr("In progress...");
    default:
        return tr("Not connected");
    }
}

QColor TarvoDeviceDelegate::statusColour(int state)
{
    switch (state) {
    case TarvoDevice::NotConnected:
    case TarvoDevice::IdentificationFailed:
        return red;
    case TarvoDevice::Identifying:
        return yellow;
    case TarvoDevice::Ready:
        return green;
    // Pale green stands for a device that is initialized but not ready, for example with its SIM
    // missing. A state unknown here gets it too, matching the "Not ready" text of statusText.
    default:
        return paleGreen;
    }
}

QString TarvoDeviceDelegate::statusText(int state)
{
    switch (state) {
    case TarvoDevice::NotConnected:
        return tr("Not initialized");
    case TarvoDevice::Identifying:
        return tr("Initialization in progress");
    case TarvoDevice::IdentificationFailed:
        return tr("Initialization failed");
    case TarvoDevice::Ready:
        return tr("Initialized");
    case TarvoDevice::NotRegistered:
    case 3: // no state of its own; codecs report it as not registered
        return tr("Initialized (Not registered on the network)");
    case TarvoDevice::SimMissing:
        return tr("Initialized (SIM missing)");
    case TarvoDevice::SimLocked:
        return tr("Initialized (SIM locked)");
    case TarvoDevice::PinRequired:
        return tr("Initialized (PIN required)");
    default:
        return tr("Initialized (Not ready)");
    }
}

void TarvoDeviceDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    // With a model of another class, a proxy for instance, the cast gives null and the cell stays
    // unpainted.
    const auto *model = qobject_cast<const QStandardItemModel *>(index.model());
    // item(), not itemFromIndex(), which would make the missing item.
    const QStandardItem *item = model ? model->item(index.row(), index.column()) : nullptr;
    if (!item)
        return;

    const QFont font = cellFont(option.font);
    // The strips left outside the fill show the view's background and part
    // the cells, since the grid is hidden.
    const QRect fill = option.rect.adjusted(0, 1, -2, -1);
    // The text keeps 3 from the left edge of the fill and 6 from its right: in a cell 100 wide the
    // fill takes 98 and the text 89.
    const QRect textRect = option.rect.adjusted(3, 1, -8, -1);

    QColor background;
    QColor foreground = Qt::white;
    QString text;
    Qt::Alignment alignment = Qt::AlignCenter;
    switch (index.column()) {
    case 0:
        background = Qt::white;
        foreground = Qt::black;
        text = item->text();
        break;
    case 1:
        background = Qt::white;
        foreground = Qt::black;
        text = item->text();
        alignment = Qt::AlignLeft | Qt::AlignVCenter;
        break;
    case 2: {
        // An item without this role yields 0, which is then treated like any stored state.
        const int state = item->data(TarvoDeviceView::ConnectionStateRole).toInt();
        background = connectionColour(state);
        text = connectionText(state);
        break;
    }
    case 3: {
        const int state = item->data(TarvoDeviceView::DeviceStateRole).toInt();
        background = statusColour(state);
        text = statusText(state);
        alignment = Qt::AlignLeft | Qt::AlignVCenter;
        break;
    }
    // Further columns are left blank; returning before save() keeps the painter's save and restore
    // calls paired.
    default:
        return;
    }

    // The view uses the same painter for other cells, so font and pen must be put back.
    painter->save();
    painter->fillRect(fill, background);
    painter->setFont(font);
    painter->setPen(foreground);
    painter->drawText(textRect, int(alignment), text);
    painter->restore();
}
