#include "clientfixture.h"
#include "codecwidget.h"
#include "panelmodel.h"
#include "phonebookdialoggeometry.h"
#include "programtranslations.h"
#include "tarvomanclt.h"
#include "tarvowidget.h"

#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QTranslator>

// The client window's size and place: a minimum that keeps one row of
// panels whole, a grid that scrolls, geometry from the settings file kept
// on the screens, and pictures of the grid in each language.
class TestWindowGeometry : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void minimumSizeAndScrolling();
    void shownWhilePanelsAreBuilt();
    void wideGridScrollsSideways_data();
    void wideGridScrollsSideways();
    void restoredGeometryClamped_data();
    void restoredGeometryClamped();
    void panelGridPictures_data();
    void panelGridPictures();

private:
    QList<QTranslator *> translators;
};

namespace {

QByteArray deviceElements(int count)
{
    QByteArray elements;
    for (int id = 1; id <= count; ++id)
        elements += "<device id=\"" + QByteArray::number(id) + "\"/>";
    return elements;
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
}

// Whether widget lies whole inside the visible part of the scroll area, at
// no less than the height it asks for at least.
bool wholeInView(const QScrollArea *area, const QWidget *widget)
{
    const QWidget *top = area->window();
    const QRect view(area->viewport()->mapTo(top, QPoint()), area->viewport()->size());
    const QRect place(widget->mapTo(top, QPoint()), widget->size());
    return widget->isVisible() && view.contains(place)
           && widget->height() >= qMin(widget->minimumSizeHint().height(), widget->maximumHeight())
           && widget->width() > 0;
}

QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

void TestWindowGeometry::cleanup()
{
    PhoneBookDialogGeometry::shared() = PhoneBookDialogGeometry();
    for (QTranslator *translator : std::as_const(translators)) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    translators.clear();
    QLocale::setDefault(QLocale::c());
}

// 50 devices in two columns: the window fits the screen and scrolls; made
// as small as it goes, every control of the first row stays whole where the
// screen is wide enough for the row, and is reached by scrolling sideways
// where it is not.
void TestWindowGeometry::minimumSizeAndScrolling()
{
    ClientFixture fixture;
    fixture.writeConfiguration(deviceElements(50));
    const std::unique_ptr<TarvoManClt> window = fixture.makeWindow();
    QVERIFY(ClientFixture::waitForPanels(*window));
    QCOMPARE(window->devices.size(), 50);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    settle();
    QVERIFY(window->height() <= available().height());
    QVERIFY(window->width() <= available().width());
    auto *area = window->findChild<QScrollArea *>();
    QVERIFY(area);
    QVERIFY(area->verticalScrollBar()->isVisible());
    QVERIFY(area->verticalScrollBar()->maximum() > 0);

    window->resize(480, 300);
    settle();
    QVERIFY(window->width() >= window->minimumSizeHint().width());
    const bool rowFits = area->widget()->minimumSizeHint().width() <= area->viewport()->width();
    for (unsigned id : {1u, 2u}) {
        const TarvoWidget *panel = window->devices.value(id);
        if (id == 2 && !rowFits) {
            area->ensureWidgetVisible(panel->restartButton);
            settle();
        }
        QVERIFY2(wholeInView(area, panel->titleLabel), qPrintable(QString::number(id)));
        for (const CodecWidget *codec : {panel->codecWidget1, panel->codecWidget2}) {
            if (codec->isHidden())
                continue; // the second codec of a device not yet known
            for (const QWidget *control :
                 std::initializer_list<const QWidget *>{codec->nameLabel, codec->networkCombo, codec->presetCombo,
                                                        codec->algorithmLabel, codec->statusLine,
                                                        codec->directoryButton, codec->numberLine,
                                                        codec->callButton}) {
                QVERIFY2(wholeInView(area, control),
                         qPrintable(QStringLiteral("device %1 codec %2 %3")
                                        .arg(id)
                                        .arg(codec->codecIndex)
                                        .arg(QLatin1String(control->metaObject()->className()))));
            }
        }
    }
    // The last row is reached by scrolling.
    const TarvoWidget *last = window->devices.value(50);
    QVERIFY(!wholeInView(area, last->codecWidget1->callButton));
    area->ensureWidgetVisible(last->codecWidget1->callButton);
    settle();
    QVERIFY(wholeInView(area, last->codecWidget1->callButton));
}

// Shown while its panels are still built, a window without a saved size
// ends at the size of one shown once every panel is in.
void TestWindowGeometry::shownWhilePanelsAreBuilt()
{
    ClientFixture fixture;
    fixture.writeConfiguration(deviceElements(8));
    const std::unique_ptr<TarvoManClt> early = fixture.makeWindow();
    QVERIFY(!early->panelsAreBuilt());
    early->show();
    QVERIFY(ClientFixture::waitForPanels(*early));
    settle();
    const std::unique_ptr<TarvoManClt> late = fixture.makeWindow();
    QVERIFY(ClientFixture::waitForPanels(*late));
    late->show();
    QVERIFY(QTest::qWaitForWindowExposed(late.get()));
    settle();
    QCOMPARE(early->size(), late->size());
}

void TestWindowGeometry::wideGridScrollsSideways_data()
{
    QTest::addColumn<int>("columns");
    QTest::newRow("3 columns") << 3;
    QTest::newRow("6 columns") << 6;
}

// However many columns, the window asks for no more than the screen, even
// made as small as it goes; the last column is reached by scrolling.
void TestWindowGeometry::wideGridScrollsSideways()
{
    QFETCH(int, columns);
    ClientFixture fixture;
    fixture.devicesAttributes = " columnCount=\"" + QByteArray::number(columns) + "\"";
    fixture.writeConfiguration(deviceElements(columns));
    const std::unique_ptr<TarvoManClt> window = fixture.makeWindow();
    QVERIFY(ClientFixture::waitForPanels(*window));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    settle();
    const QRect screen = available();
    QVERIFY2(window->minimumSizeHint().width() <= screen.width(),
             qPrintable(QString::number(window->minimumSizeHint().width())));
    QVERIFY(window->width() <= screen.width());
    window->resize(1, 1);
    settle();
    QVERIFY2(window->width() <= screen.width(), qPrintable(QString::number(window->width())));
    auto *area = window->findChild<QScrollArea *>();
    QVERIFY(area);
    // The first panel's controls stay whole; the last column's Restart
    // button is off the view until scrolled to.
    const TarvoWidget *first = window->devices.value(1);
    QVERIFY(wholeInView(area, first->restartButton));
    QVERIFY(wholeInView(area, first->codecWidget1->callButton));
    const TarvoWidget *last = window->devices.value(unsigned(columns));
    QVERIFY(!wholeInView(area, last->restartButton));
    QVERIFY(area->horizontalScrollBar()->isVisible());
    area->ensureWidgetVisible(last->restartButton);
    settle();
    QVERIFY(wholeInView(area, last->restartButton));
    QVERIFY(window->grab().toImage().save(
        QStringLiteral(TARVO_SCREENSHOT_DIR "/panels-%1-columns-scrolled.png").arg(columns)));
}

void TestWindowGeometry::restoredGeometryClamped_data()
{
    QTest::addColumn<QByteArray>("mainWindow");
    QTest::addColumn<QByteArray>("dialog");

    QTest::newRow("huge sizes") << QByteArray("state=\"0\" x=\"0\" y=\"0\" wigth=\"100000\" height=\"100000\"")
                                << QByteArray("wigth=\"100000\" height=\"100000\" nameColWidth=\"90000\"");
    QTest::newRow("off every screen") << QByteArray("state=\"0\" x=\"50000\" y=\"40000\" wigth=\"500\" height=\"400\"")
                                      << QByteArray("wigth=\"400\" height=\"450\" nameColWidth=\"120\"");
    // Narrower than the window can be: the width it opens at must fit.
    QTest::newRow("far right, narrower than the minimum")
        << QByteArray("state=\"0\" x=\"100000\" y=\"10\" wigth=\"200\" height=\"100\"")
        << QByteArray("wigth=\"400\" height=\"450\" nameColWidth=\"120\"");
    QTest::newRow("wider than the screen, off its right edge")
        << QByteArray("state=\"0\" x=\"700\" y=\"10\" wigth=\"3325\" height=\"400\"")
        << QByteArray("wigth=\"3325\" height=\"450\" nameColWidth=\"120\"");
}

// The window and the phone-book dialog never open larger than the screen or
// beyond it, whatever the file says; the file itself is left as it is.
void TestWindowGeometry::restoredGeometryClamped()
{
    QFETCH(QByteArray, mainWindow);
    QFETCH(QByteArray, dialog);
    ClientFixture fixture;
    fixture.writeConfiguration(deviceElements(1));
    const QString settings = fixture.dir.filePath(QStringLiteral("TarvoManClt.Settings.xml"));
    const QByteArray bytes = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<settings version=\"1\">\n"
                             "  <windows>\n    <mainWindow " + mainWindow + "/>\n    <phoneBookDialog "
                             + dialog + "/>\n  </windows>\n</settings>";
    {
        QFile file(settings);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const std::unique_ptr<TarvoManClt> window = fixture.makeWindow();
    QVERIFY(ClientFixture::waitForPanels(*window));
    const QRect screen = available();
    QVERIFY2(window->width() <= screen.width() && window->height() <= screen.height(),
             qPrintable(QStringLiteral("%1x%2").arg(window->width()).arg(window->height())));
    QVERIFY2(screen.contains(QRect(window->pos(), window->size())),
             qPrintable(QStringLiteral("%1,%2").arg(window->x()).arg(window->y())));
    // Shown, at no less than its minimum, it is still whole on the screen.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    settle();
    QVERIFY2(screen.contains(QRect(window->pos(), window->size())),
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(window->x()).arg(window->y())
                            .arg(window->width()).arg(window->height())));
    const PhoneBookDialogGeometry &geometry = PhoneBookDialogGeometry::shared();
    QVERIFY(geometry.width <= screen.width());
    QVERIFY(geometry.height <= screen.height());
    QVERIFY(geometry.nameColWidth <= geometry.width);

    QFile file(settings);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
}

void TestWindowGeometry::panelGridPictures_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("nameLength");
    for (const char *language : {"en", "de", "fr"}) {
        QTest::addRow("%s, default name", language) << QString::fromLatin1(language) << 0;
        QTest::addRow("%s, 300-character name", language) << QString::fromLatin1(language) << 300;
    }
}

// The grid at the window's default size in each language, with short names
// and with a 300-character one: the long name neither widens the window nor
// pushes a control out of it.
void TestWindowGeometry::panelGridPictures()
{
    QFETCH(QString, language);
    QFETCH(int, nameLength);
    translators = installProgramTranslators(QStringLiteral("TarvoManClt"), language);
    QLocale::setDefault(QLocale(language));
    ClientFixture fixture;
    // Supervised first, so that no reset of the link undoes the panels' states.
    const std::unique_ptr<TarvoManClt> window =
        fixture.makeSupervisedWindow(deviceElements(4), ClientFixture::deviceRecords({}));
    QVERIFY(window);
    const QList<CodingPreset> presets{PanelModel::preset(QStringLiteral("Opus 48k"), 19, 2, 48000, 128000),
                                      PanelModel::preset(QStringLiteral("G.722"), 3, 0, 16000, 64000),
                                      PanelModel::preset(QStringLiteral("MPEG L2"), 5, 0, 48000, 256000)};
    for (TarvoWidget *panel : std::as_const(window->devices)) {
        if (panel->deviceId() == 1)
            continue; // left "not available"
        panel->panelState = PanelState::PanelReady;
        panel->deviceState = 0;
        panel->setCodecMode(panel->deviceId() == 4 ? CodecMode::Single : CodecMode::Double);
        panel->setAvailableNetworks({QStringLiteral("eth.0"), QStringLiteral("eth.1"), QStringLiteral("mobile.0")});
        panel->setDefaultNetwork(QStringLiteral("eth.1"));
        panel->setCodingPresets(1, presets);
        panel->setCodingPresets(2, presets);
        panel->setCodecCoding(1, presets.at(2));
        panel->setCodecCoding(2, presets.at(1));
        panel->titleLabel->setText(QStringLiteral("dransel4g @ "), QStringLiteral("10.0.0.%1").arg(panel->deviceId()),
                                   QStringLiteral("http://10.0.0.%1/").arg(panel->deviceId()));
        panel->codecWidget1->nameLabel->setText(QStringLiteral("STUDIO %1 A").arg(panel->deviceId()));
        panel->codecWidget2->nameLabel->setText(QStringLiteral("STUDIO %1 B").arg(panel->deviceId()));
        panel->codecWidget1->callInfo.addNumber(QStringLiteral("+49 30 1234567"));
    }
    TarvoWidget *named = window->devices.value(2);
    QVERIFY(PanelModel::addCall(named, 1, QStringLiteral("eth.1"), CommStatus::Connecting, CallStatus::Ringing,
                                CallDirection::Incoming, {QStringLiteral("sip:studio@example.net")}, QString()));
    for (TarvoWidget *panel : std::as_const(window->devices))
        panel->refresh();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    settle();
    const QSize natural = window->sizeHint();
    const QSize shown = window->size();
    if (nameLength > 0) {
        QString name;
        while (name.size() < nameLength)
            name += QStringLiteral("Regionalstudio Nord ");
        name.truncate(nameLength);
        named->codecWidget1->nameLabel->setText(name);
        named->titleLabel->setText(QStringLiteral("dransel4g @ ") + name);
        settle();
        QVERIFY(named->codecWidget1->nameLabel->isElided());
        QVERIFY(named->titleLabel->isElided());
    }
    // The same size with or without the long name.
    QCOMPARE(window->sizeHint(), natural);
    QCOMPARE(window->size(), shown);

    const QImage picture = window->grab().toImage();
    const QString file = QStringLiteral(TARVO_SCREENSHOT_DIR "/panels-%1-%2.png")
                             .arg(language, nameLength > 0 ? QStringLiteral("long-name") : QStringLiteral("default"));
    QVERIFY(picture.save(file));
    auto *area = window->findChild<QScrollArea *>();
    QVERIFY(area);
    // A row wider than the screen is scrolled to.
    area->ensureWidgetVisible(named->codecWidget2->callButton);
    settle();
    QVERIFY(wholeInView(area, named->codecWidget2->callButton));
}

QTEST_MAIN(TestWindowGeometry)
#include "tst_windowgeometry.moc"
