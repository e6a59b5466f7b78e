#include "codecwidget.h"
#include "connectionenums.h"
#include "panelmodel.h"
#include "panelstyle.h"
#include "tarvowidget.h"

#include <QDir>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

// A device panel in each display state and with each badge colour, compared
// pixel for pixel with the pictures of the panel as operators know it
// (panellook/*.png beside this test). The look is made of palettes and
// painted backgrounds; any change to how they are set up must leave every
// one of these pictures as it was. Setting TARVO_PANELLOOK_WRITE to a directory writes the pictures
// there instead, for a look changed on purpose.
namespace {

using Setup = std::function<void(TarvoWidget &)>;

constexpr quint32 doubleMode = DeviceWidgetOptions::DoubleLayoutAtReset;
constexpr quint32 codec1ReadOnly = DeviceWidgetOptions::Codec1DisplayOnly;
constexpr quint32 neutralColour = DeviceWidgetOptions::NeutralDisplayOnly;

void makeReady(TarvoWidget &panel, const QString &network)
{
    panel.panelState = PanelState::PanelReady;
    panel.deviceState = 0;
    panel.setCodecMode(CodecMode::Double);
    panel.setAvailableNetworks({QStringLiteral("eth.0"), QStringLiteral("isdn.1")});
    panel.setDefaultNetwork(network);
    const CodingPreset g722 = PanelModel::preset(QStringLiteral("G722"), 3);
    panel.setCodingPresets(1, {g722});
    panel.setCodingPresets(2, {g722});
    panel.codecWidget1->callInfo.addNumber(QStringLiteral("123"));
}

Setup displayState(int state)
{
    return [state](TarvoWidget &panel) {
        panel.codecWidget1->setState(state);
        panel.codecWidget2->setState(state);
    };
}

// Badge colours: registration of account 1 and 2 on a network.
Setup badges(const QString &network, bool registered1, const QString &error1, bool registered2)
{
    return [=](TarvoWidget &panel) {
        makeReady(panel, network);
        panel.setSipRegistration(1, registered1, error1);
        panel.setSipRegistration(2, registered2, QString());
        panel.codecWidget1->setDeviceOptions(0x10);
        panel.codecWidget2->setDeviceOptions(0x02);
        panel.setCodecMode(CodecMode::Single);
        panel.setCodecMode(CodecMode::Double);
        panel.refresh();
    };
}

} // namespace

class TestPanelLook : public QObject
{
    Q_OBJECT

private slots:
    void look_data();
    void look();
};

void TestPanelLook::look_data()
{
    QTest::addColumn<quint32>("widgetOptions");
    QTest::addColumn<Setup>("setup");

    for (int state = 0; state <= 9; ++state)
        QTest::addRow("state-%d", state) << doubleMode << displayState(state);
    QTest::newRow("state-unknown") << doubleMode << displayState(12);
    QTest::newRow("badges-ethernet") << doubleMode << badges(QStringLiteral("eth.0"), true, QString(), true);
    QTest::newRow("badges-error-isdn")
        << doubleMode << badges(QStringLiteral("isdn.1"), false, QStringLiteral("403"), true);
    QTest::newRow("badges-second-single-mode") << doubleMode << Setup([](TarvoWidget &panel) {
        badges(QStringLiteral("eth.0"), false, QString(), true)(panel);
        panel.setCodecMode(CodecMode::Single);
        panel.refresh();
    });
    QTest::newRow("neutral-frame") << (doubleMode | codec1ReadOnly | neutralColour)
                                   << Setup([](TarvoWidget &panel) {
                                          makeReady(panel, QStringLiteral("eth.0"));
                                          panel.refresh();
                                          panel.codecWidget1->setState(CodecDisplayState::DisplayInitFailed);
                                      });
    // Back from a colour to another: the new one, nothing left of the old.
    QTest::newRow("state-5-then-8") << doubleMode << Setup([](TarvoWidget &panel) {
        displayState(5)(panel);
        panel.grab();
        displayState(8)(panel);
    });
}

void TestPanelLook::look()
{
    QFETCH(quint32, widgetOptions);
    QFETCH(Setup, setup);

    DeviceWidgetOptions options;
    options.widgetOptions = widgetOptions;
    // As the window holds it: the panel built first, then put in the
    // widget that carries the sheet.
    QWidget holder;
    auto *layout = new QVBoxLayout(&holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *built = new TarvoWidget(nullptr, 3, options);
    layout->addWidget(built);
    TarvoWidget &panel = *built;
    holder.resize(760, 250);
    panel.resize(760, 250);
    setup(panel);
    const QImage picture = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString name = QString::fromLatin1(QTest::currentDataTag()) + QLatin1String(".png");

    const QString writeTo = qEnvironmentVariable("TARVO_PANELLOOK_WRITE");
    if (!writeTo.isEmpty()) {
        QVERIFY(QDir().mkpath(writeTo));
        QVERIFY(picture.save(QDir(writeTo).filePath(name)));
        QSKIP("reference written");
    }
    QVERIFY(picture.save(QStringLiteral(TARVO_SCREENSHOT_DIR "/panellook-") + name));
    const QImage reference =
        QImage(QStringLiteral(TARVO_PANELLOOK_DIR "/") + name).convertToFormat(QImage::Format_RGB32);
    QVERIFY2(!reference.isNull(), qPrintable(name));
    QCOMPARE(picture.size(), reference.size());
    int differing = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) != reference.pixel(x, y)) {
                if (differing++ == 0)
                    first = QPoint(x, y);
            }
        }
    }
    if (differing > 0) {
        QFAIL(qPrintable(QStringLiteral("%1 pixels differ, the first at %2,%3: %4 instead of %5")
                             .arg(differing)
                             .arg(first.x())
                             .arg(first.y())
                             .arg(QColor(picture.pixel(first)).name(), QColor(reference.pixel(first)).name())));
    }
}

QTEST_MAIN(TestPanelLook)
#include "tst_panellook.moc"
