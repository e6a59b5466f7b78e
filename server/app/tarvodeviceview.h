#ifndef TARVO_TARVODEVICEVIEW_H
#define TARVO_TARVODEVICEVIEW_H

#include <QMap>
#include <QTableView>

class QStandardItemModel;
class TarvoDevice;
class TarvoDeviceDelegate;

// The read-only table of the configured codecs: id, address, the state of
// the link to the codec and the codec's own state, one row per device in
// ascending id order. The rows are made once; afterwards only the two state
// values change, and only when they differ.
class TarvoDeviceView : public QTableView
{
    Q_OBJECT

public:
    // Where the rows keep their values.
    enum Role : int {
        IdRole = Qt::UserRole + 1,              // column 0
        ConnectionStateRole = Qt::UserRole + 1, // column 2
        DeviceStateRole = Qt::UserRole + 2      // column 3
    };

    explicit TarvoDeviceView(QWidget *parent = nullptr);

    // Fills the rows; the address column widens to the longest address.
    void setDevices(const QMap<quint32, TarvoDevice *> &devices);
    void updateDevice(const TarvoDevice &device);

    QStandardItemModel *model;
    TarvoDeviceDelegate *delegate;

private:
    // The width that shows the column's title and each of the texts whole.
    int fittingWidth(int column, const QStringList &texts) const;
    void updateMinimumWidth();

    int statusWidth = 0;
};

#endif // TARVO_TARVODEVICEVIEW_H
