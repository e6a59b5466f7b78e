#include "tarvodeviceview.h"

#include "tarvodevice.h"
#include "tarvodevicedelegate.h"

#include <QHeaderView>
#include <QStandardItemModel>

TarvoDeviceView::TarvoDeviceView(QWidget *parent)
    : QTableView(parent)
    , model(new QStandardItemModel(0, 4, this))
    , delegate(new TarvoDeviceDelegate(this))
{
    setItemDelegate(delegate);
    setShowGrid(false);

    model->setHeaderData(0, Qt::Horizontal, tr("Id"), Qt::EditRole);
    model->setHeaderData(1, Qt::Horizontal, tr("IP Address"), Qt::EditRole);
    model->setHeaderData(2, Qt::Horizontal, tr("Connection"), Qt::EditRole);
    model->setHeaderData(3, Qt::Horizontal, tr("Status"), Qt::EditRole);

    setModel(model);
    horizontalHeader()->resizeSection(0, 35);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionsClickable(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(19);

    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

void TarvoDeviceView::setDevices(const QMap<quint32, TarvoDevice *> &devices)
{
    model->removeRows(0, model->rowCount());
    if (devices.isEmpty())
        return;
    model->setRowCount(int(devices.size()));
    int row = 0;
    for (const TarvoDevice *device : devices) {
        auto *id = new QStandardItem(QString::number(device->id));
        id->setData(device->id, IdRole);
        model->setItem(row, 0, id);
        model->setItem(row, 1, new QStandardItem(device->address));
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
