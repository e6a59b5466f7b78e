#ifndef TARVO_TARVODEVICEDELEGATE_H
#define TARVO_TARVODEVICEDELEGATE_H

#include <QColor>
#include <QString>
#include <QStyledItemDelegate>

// Paints the cells of the device table: plain id and address, and the link
// and device states as a coloured cell with a text. Nothing of the base
// delegate is drawn: no selection, no focus frame, no decoration.
class TarvoDeviceDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit TarvoDeviceDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // What a cell of the "Connection" column shows for a link state.
    static QColor connectionColour(int state);
    static QString connectionText(int state);
    // What a cell of the "Status" column shows for a device state.
    static QColor statusColour(int state);
    static QString statusText(int state);

    // Room a cell needs beside its text: the text's insets from the cell.
    static constexpr int textMargins = 3 + 8;
    // The cell's text font: the view's, bold.
    static QFont cellFont(const QFont &font);

    static const QColor green;
    static const QColor yellow;
    static const QColor red;
    static const QColor paleGreen;
};

#endif // TARVO_TARVODEVICEDELEGATE_H
