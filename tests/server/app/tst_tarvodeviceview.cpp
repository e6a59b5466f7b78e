/*
 * Checks how device states look in the table and how the device and client lists follow the data
 * they are given. The cell tests paint one cell through the delegate and compare it pixel by pixel
 * with a reference drawn here, which covers colour, insets, font and alignment at once. The table
 * tests fill the view from a server's map of probe devices whose states are set by hand. The
 * client list is tested with a real connection and with a client whose address is filled in.
 */
#include "probedevice.h"
#include "tarvoclient.h"
#include "tarvoclientview.h"
#include "tarvodevice.h"
#include "tarvodevicedelegate.h"
#include "tarvodeviceview.h"
#include "tarvoserver.h"

#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTcpSocket>
#include <QTest>

namespace {

// Magenta is none of the delegate's colours, so a border left unpainted, or painted by mistake,
// shows up in the comparison.
const QColor background(255, 0, 255); // what the view would show between cells
// The height is the row height that rowsAndUpdates() expects of the view.
const QRect cell(0, 0, 160, 19);

// The cell as the delegate paints it into a fresh image.
QImage paintedCell(const QStandardItemModel &model, int column)
{
    // Size and format must be the same as in expectedCell(), as images that differ in them do not
    // compare equal.
    QImage image(cell.size(), QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = cell;
    // The default font at normal weight: the bold in the reference has to come from the delegate.
    option.font = QFont();
    // Selected and focused on purpose. The reference has neither a highlight nor a focus frame, so
    // the delegate has to ignore both.
    option.state = QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_Enabled;
    TarvoDeviceDelegate delegate;
    delegate.paint(&painter, option, model.index(0, column));
    return image;
}

// The cell as the table of colours and texts describes it: the fill one
// pixel short at the top and bottom and two at the right, the bold text in
// a rectangle inset 3 left and 8 right.
QImage expectedCell(const QColor &fill, const QColor &textColour, const QString &text,
                    Qt::Alignment alignment)
{
    QImage image(cell.size(), QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    // For the 160 by 19 cell this fills x 0 to 157 and y 1 to 17; rows 0 and 18 and columns 158
    // and 159 keep the background.
    painter.fillRect(QRect(0, 1, cell.width() - 2, cell.height() - 2), fill);
    QFont font;
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(textColour);
    // The text gets x 3 to 151, 149 pixels wide, which leaves 8 pixels at the right.
    painter.drawText(QRect(3, 1, cell.width() - 11, cell.height() - 2), int(alignment), text);
    return image;
}

// Builds one device row as the view stores it. The two state cells carry only a number under their
// role and no text, so the delegate has to derive the text itself. The caller owns the model, and
// the model owns its items.
QStandardItemModel *oneRow(int connectionState, int deviceState)
{
    auto *model = new QStandardItemModel(1, 4);
    auto *id = new QStandardItem(QStringLiteral("12"));
    id->setData(12, TarvoDeviceView::IdRole);
    model->setItem(0, 0, id);
    model->setItem(0, 1, new QStandardItem(QStringLiteral("192.168.10.20")));
    auto *connection = new QStandardItem;
    connection->setData(connectionState, TarvoDeviceView::ConnectionStateRole);
    model->setItem(0, 2, connection);
    auto *state = new QStandardItem;
    state->setData(deviceState, TarvoDeviceView::DeviceStateRole);
    model->setItem(0, 3, state);
    return model;
}

// Sets the states directly, without any connection. The map holds a plain pointer, so a device
// must be taken out of it before it is deleted.
ProbeDevice *addDevice(TarvoServer &server, int id, const QString &address, int link, int state)
{
    auto *device = new ProbeDevice(id, &server);
    device->setAddress(address);
    device->link().state = link;
    device->deviceState = state;
    server.devices.insert(quint32(id), device);
    return device;
}

} // namespace

class TestTarvoDeviceView : public QObject
{
    Q_OBJECT

private slots:
    void connectionCell_data();
    void connectionCell();
    void statusCell_data();
    void statusCell();
    void plainCells();
    void rowsAndUpdates();
    void columnsFitTheirLongestText();
    void noSortingNoSelection();
    void clientList();
};

void TestTarvoDeviceView::connectionCell_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QString>("text");

    // A link that is closing already counts as not connected; only state 2 is shown as in
    // progress.
    QTest::newRow("unconnected") << 0 << QColor(212, 44, 44) << QStringLiteral("Not connected");
    QTest::newRow("closing") << 1 << QColor(212, 44, 44) << QStringLiteral("Not connected");
    QTest::newRow("connecting") << 2 << QColor(234, 222, 22) << QStringLiteral("In progress...");
    QTest::newRow("connected") << 3 << QColor(34, 149, 31) << QStringLiteral("Connected");
}

void TestTarvoDeviceView::connectionCell()
{
    QFETCH(int, state);
    QFETCH(QColor, fill);
    QFETCH(QString, text);

    // The lookup functions are checked before the painted cell, so a wrong table entry is reported
    // as a colour or text and not just as two differing images.
    QCOMPARE(TarvoDeviceDelegate::connectionColour(state), fill);
    QCOMPARE(TarvoDeviceDelegate::connectionText(state), text);
    const std::unique_ptr<QStandardItemModel> model(oneRow(state, 0));
    QCOMPARE(paintedCell(*model, 2), expectedCell(fill, Qt::white, text, Qt::AlignCenter));
}

void TestTarvoDeviceView::statusCell_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QString>("text");

    const QColor red(212, 44, 44);
    const QColor paleGreen(178, 207, 175);
    // States without a text of their own end here: -4 below the range, 7 above it, and 1 within
    // it.
    const QString notReady = QStringLiteral("Initialized (Not ready)");
    const QString notRegistered = QStringLiteral("Initialized (Not registered on the network)");
    QTest::newRow("-4") << -4 << paleGreen << notReady;
    QTest::newRow("-3") << -3 << red << QStringLiteral("Not initialized");
    QTest::newRow("-2") << -2 << QColor(234, 222, 22) << QStringLiteral("Initialization in progress");
    QTest::newRow("-1") << -1 << red << QStringLiteral("Initialization failed");
    QTest::newRow("0") << 0 << QColor(34, 149, 31) << QStringLiteral("Initialized");
    QTest::newRow("1") << 1 << paleGreen << notReady;
    QTest::newRow("2") << 2 << paleGreen << notRegistered;
    QTest::newRow("3") << 3 << paleGreen << notRegistered;
    QTest::newRow("4") << 4 << paleGreen << QStringLiteral("Initialized (SIM missing)");
    QTest::newRow("5") << 5 << paleGreen << QStringLiteral("Initialized (SIM locked)");
    QTest::newRow("6") << 6 << paleGreen << QStringLiteral("Initialized (PIN required)");
    QTest::newRow("7") << 7 << paleGreen << notReady;
}

void TestTarvoDeviceView::statusCell()
{
    QFETCH(int, state);
    QFETCH(QColor, fill);
    QFETCH(QString, text);

    QCOMPARE(TarvoDeviceDelegate::statusColour(state), fill);
    QCOMPARE(TarvoDeviceDelegate::statusText(state), text);
    // The link is given as connected, but column 3 depends on the device state alone.
    const std::unique_ptr<QStandardItemModel> model(oneRow(3, state));
    QCOMPARE(paintedCell(*model, 3),
             expectedCell(fill, Qt::white, text, Qt::AlignLeft | Qt::AlignVCenter));
}

void TestTarvoDeviceView::plainCells()
{
    const std::unique_ptr<QStandardItemModel> model(oneRow(3, 0));
    QCOMPARE(paintedCell(*model, 0),
             expectedCell(Qt::white, Qt::black, QStringLiteral("12"), Qt::AlignCenter));
    QCOMPARE(paintedCell(*model, 1), expectedCell(Qt::white, Qt::black,
                                                  QStringLiteral("192.168.10.20"),
                                                  Qt::AlignLeft | Qt::AlignVCenter));
    // A column beyond the four, or an index without an item, draws nothing.
    QStandardItemModel wide(1, 5);
    QImage empty(cell.size(), QImage::Format_RGB32);
    empty.fill(background);
    // Column 4 lies beyond the known ones. Column 2 is a known one, but the model has no item
    // there and so no state to paint.
    QCOMPARE(paintedCell(wide, 4), empty);
    QCOMPARE(paintedCell(wide, 2), empty);
}

void TestTarvoDeviceView::rowsAndUpdates()
{
    TarvoServer server;
    TarvoDeviceView view;
    QStandardItemModel *model = view.model;

    QCOMPARE(model->columnCount(), 4);
    const QStringList headers = {QStringLiteral("Id"), QStringLiteral("IP Address"),
                                 QStringLiteral("Connection"), QStringLiteral("Status")};
    for (int column = 0; column < 4; ++column)
        QCOMPARE(model->headerData(column, Qt::Horizontal).toString(), headers.at(column));
    QCOMPARE(view.horizontalHeader()->sectionSize(0), 35);
    QVERIFY(view.horizontalHeader()->stretchLastSection());
    QVERIFY(view.verticalHeader()->isHidden());
    QCOMPARE(view.verticalHeader()->defaultSectionSize(), 19);
    // The gaps between cells come from the delegate, whose fill stops short of the cell's edges.
    QVERIFY(!view.showGrid());

    // No device: headers only, and an update finds nothing.
    TarvoDevice *lone = addDevice(server, 9, QStringLiteral("10.0.0.9"), 3, 0);
    // The view gets an empty map although the server has a device, so the update below is for a
    // device without a row.
    view.setDevices({});
    QCOMPARE(model->rowCount(), 0);
    QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
    view.updateDevice(*lone);
    QCOMPARE(changes.count(), 0);
    // Emptied before the device is deleted, as the same map is filled again and handed to the view
    // below.
    server.devices.clear();
    delete lone;

    // Added in the order 7, 2, 5; the rows have to come out by ascending id, which puts device 5
    // in row 1.
    addDevice(server, 7, QStringLiteral("10.0.0.7"), 0, -3);
    addDevice(server, 2, QStringLiteral("10.0.0.2"), 2, -2);
    ProbeDevice *five = addDevice(server, 5, QStringLiteral("::1"), 3, 4);
    view.setDevices(server.devices);
    QCOMPARE(model->rowCount(), 3);
    const int ids[] = {2, 5, 7};
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(model->item(row, 0)->text(), QString::number(ids[row]));
        QCOMPARE(model->item(row, 0)->data(TarvoDeviceView::IdRole).toInt(), ids[row]);
    }
    QCOMPARE(model->item(1, 1)->text(), QStringLiteral("::1"));
    QCOMPARE(model->item(1, 2)->data(TarvoDeviceView::ConnectionStateRole).toInt(), 3);
    QCOMPARE(model->item(1, 3)->data(TarvoDeviceView::DeviceStateRole).toInt(), 4);
    QCOMPARE(model->item(2, 3)->data(TarvoDeviceView::DeviceStateRole).toInt(), -3);
    // Forgets the changes reported while the rows were filled, so that the counts below come from
    // updateDevice() alone.
    changes.clear();

    // The same states again: nothing is written, nothing repainted.
    view.updateDevice(*five);
    QCOMPARE(changes.count(), 0);

    // Only the link changes, from 3 to 1, so exactly one cell may be reported: row 1, column 2.
    // The unchanged device state in column 3 must not be written again.
    five->link().state = 1;
    view.updateDevice(*five);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).toModelIndex(), model->index(1, 2));
    QCOMPARE(model->item(1, 2)->data(TarvoDeviceView::ConnectionStateRole).toInt(), 1);

    changes.clear();
    // The counterpart: the device state goes from 4 to 0 while the link stays, so only column 3 is
    // reported.
    five->deviceState = 0;
    view.updateDevice(*five);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).toModelIndex(), model->index(1, 3));
    QCOMPARE(model->item(1, 3)->data(TarvoDeviceView::DeviceStateRole).toInt(), 0);
}

void TestTarvoDeviceView::columnsFitTheirLongestText()
{
    TarvoServer server;
    TarvoDeviceView view;
    const QString longAddress = QStringLiteral("fd12:3456:789a:1::1234:5678");
    addDevice(server, 1, longAddress, 0, -3);
    view.setDevices(server.devices);
    // The smallest width the view allows is the hardest case, since extra width would go to the
    // stretched last column and hide a shortage there.
    view.resize(view.minimumWidth(), 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // Every text as the delegate paints it, bold, inside its cell's insets.
    QFont bold = view.font();
    bold.setWeight(QFont::Bold);
    const QFontMetrics metrics(bold);
    const auto fits = [&](int column, const QString &text) {
        // 11 is the sum of the insets, 3 at the left and 8 at the right: a text 120 pixels wide
        // needs a column of at least 131.
        return metrics.horizontalAdvance(text) + 11 <= view.columnWidth(column);
    };
    QVERIFY(fits(1, longAddress));
    for (int state = 0; state <= 3; ++state)
        QVERIFY2(fits(2, TarvoDeviceDelegate::connectionText(state)),
                 qPrintable(TarvoDeviceDelegate::connectionText(state)));
    // This range reaches each text that statusCell_data() lists, with 7 standing for the states
    // beyond the known ones.
    for (int state = -3; state <= 7; ++state)
        QVERIFY2(fits(3, TarvoDeviceDelegate::statusText(state)),
                 qPrintable(TarvoDeviceDelegate::statusText(state)));
    server.devices.clear();
}

void TestTarvoDeviceView::noSortingNoSelection()
{
    TarvoServer server;
    // Added as 3 and then 1, so that the order seen below comes from the ids and not from the
    // order of adding.
    addDevice(server, 3, QStringLiteral("10.0.0.3"), 3, 0);
    addDevice(server, 1, QStringLiteral("10.0.0.1"), 3, 0);
    TarvoDeviceView view;
    view.setDevices(server.devices);
    view.resize(400, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QHeaderView *header = view.horizontalHeader();
    const QPoint idHeader(header->sectionViewportPosition(0) + 5, header->height() / 2);
    // Clicked twice, because a sortable header changes direction with each click and a single one
    // could leave device 1 on top by chance.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, idHeader);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, idHeader);
    QCOMPARE(view.model->item(0, 0)->text(), QStringLiteral("1"));

    // Clicks the middle of an address cell, which in a table with selection enabled would select
    // it.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                      view.visualRect(view.model->index(1, 1)).center());
    QVERIFY(view.selectionModel()->selectedIndexes().isEmpty());
    QCOMPARE(view.editTriggers(), QAbstractItemView::NoEditTriggers);
}

void TestTarvoDeviceView::clientList()
{
    TarvoServer server;
    // Lets the system choose a free port, which the socket below reads from the listener.
    server.listeningPort = 0;
    server.start();
    QVERIFY(server.listener.isListening());
    TarvoClientView view;
    // Here the test passes the server's clients on to the view, both when one arrives and when one
    // leaves.
    connect(&server, &TarvoServer::clientChanged, &view,
            [&] { view.setClients(server.clients); });
    QCOMPARE(view.count(), 0);
    QCOMPARE(view.selectionMode(), QAbstractItemView::SingleSelection);

    QTcpSocket operatorSocket;
    operatorSocket.connectToHost(QHostAddress::LocalHost, server.listener.serverPort());
    // The wait runs the event loop, in which the server, living in this same thread, accepts the
    // connection.
    QTRY_COMPARE(view.count(), 1);
    // The server may see the connection before this side does, and localPort() is needed in the
    // next check.
    QVERIFY(operatorSocket.waitForConnected());
    // IPv4 as it is, without an "::ffff:" prefix.
    QCOMPARE(view.item(0)->text(), QStringLiteral("127.0.0.1:%1").arg(operatorSocket.localPort()));

    operatorSocket.disconnectFromHost();
    QTRY_COMPARE(view.count(), 0);

    // The line is the connection's peer address and port.
    TarvoClient *remote = new TarvoClient(&server);
    // Filled in by hand with no socket behind it, which shows that the line is made from these two
    // fields.
    remote->connection.address = QStringLiteral("10.0.0.5");
    remote->connection.port = 4000;
    view.setClients({{remote, remote}});
    QCOMPARE(view.count(), 1);
    QCOMPARE(view.item(0)->text(), QStringLiteral("10.0.0.5:4000"));
    delete remote;
}

// Widgets, fonts and painting need a full QApplication, which this macro creates.
QTEST_MAIN(TestTarvoDeviceView)
#include "tst_tarvodeviceview.moc"
