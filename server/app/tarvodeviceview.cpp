/*
 * Builds a four-column table over a QStandardItemModel that the view owns, and keeps it in step
 * with the devices. setDevices makes the rows, and updateDevice later finds a row again by the id
 * text in column 0, so setDevices has to run first. The state cells hold only numbers under item
 * roles, which the delegate draws as text and colour. Column widths are measured with the
 * delegate's font and insets, and updateMinimumWidth adds them up.
 */
#include "tarvodeviceview.h"

#include "rpcconnection.h"
#include "tarvodevice.h"
#include "tarvodevicedelegate.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QStandardItemModel>

TarvoDeviceView::TarvoDeviceView(QWidget *parent)
    : QTableView(parent)
    , model(new QStandardItemModel(0, 4, this))
    , delegate(new TarvoDeviceDelegate(this))
{
    // setItemDelegate takes no ownership; the delegate lives as a child of the view.
    setItemDelegate(delegate);
    setShowGrid(false);

    model->setHeaderData(0, Qt::Horizontal, tr("Id"), Qt::EditRole);
    model->setHeaderData(1, Qt::Horizontal, tr("IP Address"), Qt::EditRole);
    model->setHeaderData(2, Qt::Horizontal, tr("Connection"), Qt::EditRole);
    model->setHeaderData(3, Qt::Horizontal, tr("Status"), Qt::EditRole);

    setModel(model);
    horizontalHeader()->resizeSection(0, 35);
    // The state columns fit their longest text in the current language; the
    // last one stretches, and the view is never narrower than all of them.
    QStringList connectionTexts;
    for (int state : {int(RpcConnection::UnconnectedState), int(RpcConnection::ConnectingState),
                      int(RpcConnection::ConnectedState)}) {
        connectionTexts << TarvoDeviceDelegate::connectionText(state);
    }
    QStringList statusTexts;
    // Runs one past PinRequired, so the text given for a number beyond it is measured too.
    for (int state = TarvoDevice::NotConnected; state <= TarvoDevice::PinRequired + 1; ++state)
        statusTexts << TarvoDeviceDelegate::statusText(state);
    horizontalHeader()->resizeSection(2, fittingWidth(2, connectionTexts));
    // Kept apart from the section size, because the stretched last section takes whatever width
    // the view has left.
    statusWidth = fittingWidth(3, statusTexts);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionsClickable(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(19);

    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    updateMinimumWidth();
}

int TarvoDeviceView::fittingWidth(int column, const QStringList &texts) const
{
    const QString title = model->headerData(column, Qt::Horizontal).toString();
    // The title is measured in the header's own font, the cell texts below in the delegate's bold
    // one, and the widest wins; a text of 60 pixels asks for 60 + 11 = 71.
    int width = horizontalHeader()->fontMetrics().horizontalAdvance(title)
        + 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader()) + 2;
    const QFontMetrics metrics(TarvoDeviceDelegate::cellFont(font()));
    for (const QString &text : texts)
        width = qMax(width, metrics.horizontalAdvance(text) + TarvoDeviceDelegate::textMargins);
    return width;
}

void TarvoDeviceView::updateMinimumWidth()
{
    int width = statusWidth + 2 * frameWidth();
    for (int column = 0; column < 3; ++column)
        width += horizontalHeader()->sectionSize(column);
    // Room for the scroll bar is counted even while it is hidden, so its appearance does not
    // squeeze the columns.
    if (verticalScrollBar())
        width += verticalScrollBar()->sizeHint().width();
    setMinimumWidth(width);
}

void TarvoDeviceView::setDevices(const QMap<quint32, TarvoDevice *> &devices)
{
    model->removeRows(0, model->rowCount());
    QStringList addresses;
    for (const TarvoDevice *device : devices)
        addresses << device->address();
    // Starts from the present width, so the column grows but does not shrink when shorter
    // addresses follow.
    horizontalHeader()->resizeSection(1, qMax(horizontalHeader()->sectionSize(1), fittingWidth(1, addresses)));
    updateMinimumWidth();
    if (devices.isEmpty())
        return;
    model->setRowCount(int(devices.size()));
    int row = 0;
    for (const TarvoDevice *device : devices) {
        auto *id = new QStandardItem(QString::number(device->id));
        // IdRole and ConnectionStateRole are the same number; they do not clash because they sit
        // on items of different columns.
        id->setData(device->id, IdRole);
        model->setItem(row, 0, id);
        model->setItem(row, 1, new QStandardItem(device->address()));
        auto *connection = new QStandardItem;
        connection->setData(device->connectionState(), ConnectionStateRole);
        model->setItem(row, 2, connection);
        auto *state = new QStandardItem;
        state->setData(device->deviceState, DeviceStateRole);
        model->setItem(row, 3, state);
        ++row;
    }
}

void TarvoDeviceView::updateDevice(const TarvoDevice &device)
{
    // Looks for the whole id text, so 1 does not match 12; a device without a row is passed over.
    const QList<QStandardItem *> found =
        model->findItems(QString::number(device.id), Qt::MatchExactly, 0);
    if (found.isEmpty())
        return;
    const int row = found.first()->row();
    // Unchanged values are not written: each write repaints the cell.
    if (QStandardItem *connection = model->item(row, 2)) {
        const QVariant state(device.connectionState());
        if (connection->data(ConnectionStateRole) != state)
            connection->setData(state, ConnectionStateRole);
    }
    if (QStandardItem *status = model->item(row, 3)) {
        const QVariant state(device.deviceState);
        if (status->data(DeviceStateRole) != state)
            status->setData(state, DeviceStateRole);
    }
}
