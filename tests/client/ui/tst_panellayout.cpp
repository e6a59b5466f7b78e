#include "codecwidget.h"
#include "connectionenums.h"
#include "audiolevelwidget.h"
#include "elidedlabel.h"
#include "panelcombobox.h"
#include "panelmodel.h"
#include "programtranslations.h"
#include "tarvoclient.h"
#include "tarvowidget.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QTranslator>
#include <QVBoxLayout>
#include <QWidgetItem>

#include <memory>

namespace {

// Every kind of network a codec offers, so that every name the network
// combo can show is in it.
const QStringList allNetworks{"eth.0", "eth.1", "eth.2", "mobile.0", "mobile.1", "wifi.0",
                              "isdn.1", "pots.1", "ll.1"};

// The text a tooltip shows, read as Qt reads it.
QString shownToolTip(const QString &toolTip)
{
    if (!Qt::mightBeRichText(toolTip))
        return toolTip;
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}

} // namespace

// A device panel's geometry: every text the program shows fits its combo
// in every language, and the panel keeps its size whatever it shows: a
// typed free text, a call, names of any length, which are cut short with
// the whole text in their tooltip.
class TestPanelLayout : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void combosShowWholeEntries_data();
    void combosShowWholeEntries();
    void sizeSteady_data();
    void sizeSteady();
    void longNamesElided_data();
    void longNamesElided();
    void presetNamesElidedWithMark();
    void metersKeepWidth();
    void freeTextTakesSpareHeight();
    void combosSizedWithoutTheirList_data();
    void combosSizedWithoutTheirList();

private:
    // The panel, ready on eth.0 in double mode, alone in a shown window at
    // its natural size.
    void showReadyPanel(quint32 widgetOptions = 3);
    void settle() const;

    TarvoClient client;
    QList<QTranslator *> translators;
    std::unique_ptr<QWidget> window;
    TarvoWidget *panel = nullptr;
};

void TestPanelLayout::init()
{
    window = std::make_unique<QWidget>();
}

void TestPanelLayout::cleanup()
{
    window.reset();
    panel = nullptr;
    for (QTranslator *translator : std::as_const(translators)) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    translators.clear();
}

void TestPanelLayout::showReadyPanel(quint32 widgetOptions)
{
    DeviceWidgetOptions options;
    options.widgetOptions = widgetOptions;
    panel = new TarvoWidget(&client, 7, options);
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    panel->panelState = PanelState::PanelReady;
    panel->deviceState = 0;
    panel->setCodecMode(CodecMode::Double);
    panel->setAvailableNetworks(allNetworks);
    panel->setDefaultNetwork(QStringLiteral("eth.0"));
    const QList<CodingPreset> presets{PanelModel::preset(QStringLiteral("G.722"), 3),
                                      PanelModel::preset(QStringLiteral("MPEG L2 stereo 256k broadcast"), 5)};
    panel->setCodingPresets(1, presets);
    panel->setCodingPresets(2, presets);
    panel->setCodecCoding(1, presets.last());
    panel->setCodecCoding(2, presets.first());
    panel->codecWidget1->callInfo.addNumber(QStringLiteral("301"));
    panel->refresh();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    settle();
}

void TestPanelLayout::settle() const
{
    // Layouts answer their requests as posted events.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
}

void TestPanelLayout::combosShowWholeEntries_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << "en";
    QTest::newRow("German") << "de";
    QTest::newRow("French") << "fr";
}

void TestPanelLayout::combosShowWholeEntries()
{
    QFETCH(QString, language);
    translators = installProgramTranslators(QStringLiteral("TarvoManClt"), language);
    QVERIFY(language == QLatin1String("en") || translators.size() == 2);
    showReadyPanel();
    for (CodecWidget *codec : {panel->codecWidget1, panel->codecWidget2}) {
        QComboBox *networks = codec->networkCombo;
        QCOMPARE(networks->count(), allNetworks.size());
        for (int i = 0; i < networks->count(); ++i) {
            // What a combo of its own would need to show this name whole.
            QComboBox probe;
            probe.setFont(networks->font());
            probe.setSizeAdjustPolicy(QComboBox::AdjustToContents);
            probe.addItem(networks->itemText(i));
            QVERIFY2(networks->width() >= probe.sizeHint().width(),
                     qPrintable(QStringLiteral("%1: %2 < %3")
                                    .arg(networks->itemText(i))
                                    .arg(networks->width())
                                    .arg(probe.sizeHint().width())));
        }
        // Preset names come from the server, of any length: whole in the
        // tooltip and in the open list.
        QComboBox *presets = codec->presetCombo;
        for (int i = 0; i < presets->count(); ++i)
            QCOMPARE(shownToolTip(presets->itemData(i, Qt::ToolTipRole).toString()), presets->itemText(i));
        QCOMPARE(shownToolTip(presets->toolTip()), presets->currentText());
        QAbstractItemView *list = presets->view();
        QVERIFY(list->minimumWidth() >= list->sizeHintForColumn(0));
    }
    QCOMPARE(shownToolTip(panel->codecWidget1->presetCombo->toolTip()),
             QStringLiteral("MPEG L2 stereo 256k broadcast"));
}

void TestPanelLayout::sizeSteady_data()
{
    QTest::addColumn<int>("change");
    QTest::newRow("free text typed") << 0;
    QTest::newRow("incoming call") << 1;
    QTest::newRow("outgoing call") << 2;
    QTest::newRow("300-character codec name") << 3;
    QTest::newRow("300-character address") << 4;
    QTest::newRow("long preset list") << 5;
}

// Nothing the panel shows moves its frame or its buttons: the window keeps
// its size, the call button its place under the pointer.
void TestPanelLayout::sizeSteady()
{
    QFETCH(int, change);
    showReadyPanel();
    const QSize windowSize = window->size();
    const QSize minimum = panel->minimumSizeHint();
    // The call button turns into the smaller hang-up button about the same
    // centre.
    const QPoint callButton = panel->codecWidget2->callButton->mapTo(window.get(),
                                                                      panel->codecWidget2->callButton->rect().center());
    const QPoint directoryButton = panel->codecWidget2->directoryButton->mapTo(window.get(), QPoint());
    CodecWidget *codec = panel->codecWidget2;
    const QString longText(300, QLatin1Char('W'));
    switch (change) {
    case 0:
        QTest::keyClicks(panel->codecWidget1->textField,
                         QStringLiteral("A free text line that is much longer than the field is wide"));
        break;
    case 1:
        QVERIFY(PanelModel::addCall(panel, 1, QStringLiteral("eth.0"), CommStatus::Connecting, CallStatus::Ringing,
                                    CallDirection::Incoming, {QStringLiteral("sip:studio@example.net")},
                                    QString()));
        break;
    case 2:
        QVERIFY(PanelModel::addCall(panel, 1, QStringLiteral("eth.0"), CommStatus::Connected,
                                    CallStatus::Synchronized, CallDirection::Outgoing,
                                    {QStringLiteral("0301234567")}, QStringLiteral("Radio Nord")));
        break;
    case 3:
        codec->nameLabel->setText(longText);
        break;
    case 4:
        panel->titleLabel->setText(QStringLiteral("dransel4g @ "), longText, QStringLiteral("http://x/"));
        break;
    case 5: {
        QList<CodingPreset> presets;
        for (int i = 0; i < 40; ++i)
            presets.append(PanelModel::preset(QStringLiteral("Preset %1 ").arg(i) + longText, 3));
        panel->setCodingPresets(2, presets);
        panel->setCodecCoding(2, presets.last());
        break;
    }
    }
    panel->refresh();
    settle();
    QCOMPARE(window->size(), windowSize);
    QCOMPARE(panel->minimumSizeHint(), minimum);
    QCOMPARE(codec->callButton->mapTo(window.get(), codec->callButton->rect().center()), callButton);
    QCOMPARE(codec->directoryButton->mapTo(window.get(), QPoint()), directoryButton);
}

void TestPanelLayout::longNamesElided_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("60 characters") << 60;
    QTest::newRow("300 characters") << 300;
    QTest::newRow("3000 characters") << 3000;
}

// A long name from the server is cut short with an ellipsis and shown whole
// in the tooltip, as plain text: markup in it is never read.
void TestPanelLayout::longNamesElided()
{
    QFETCH(int, length);
    showReadyPanel();
    const QSize windowSize = window->size();
    QString name = QStringLiteral("<b>Studio</b> & ");
    while (name.size() < length)
        name += QStringLiteral("Nord ");
    name.truncate(length);
    ElidedLabel *label = panel->codecWidget1->nameLabel;
    label->setText(name);
    const QString address = QStringLiteral("192.0.2.") + QString(length, QLatin1Char('7'));
    panel->titleLabel->setText(QStringLiteral("dransel4g @ "), address, QStringLiteral("http://192.0.2.7/"));
    settle();
    QCOMPARE(window->size(), windowSize);

    QCOMPARE(label->fullText(), name);
    QVERIFY(label->isElided());
    QVERIFY(label->shownText().endsWith(QChar(0x2026)));
    QVERIFY(label->fontMetrics().horizontalAdvance(label->shownText()) <= label->contentsRect().width());
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(shownToolTip(label->toolTip()), name);

    ElidedLabel *title = panel->titleLabel;
    QVERIFY(title->isElided());
    QCOMPARE(shownToolTip(title->toolTip()), QStringLiteral("dransel4g @ ") + address);
    // The shown part of the address still links to the device.
    QVERIFY(title->QLabel::text().contains(QStringLiteral("<a href=\"http://192.0.2.7/\">192.0.2.")));

    // A short name again: whole, no tooltip.
    label->setText(QStringLiteral("STUDIO A"));
    QVERIFY(!label->isElided());
    QCOMPARE(label->QLabel::text(), QStringLiteral("STUDIO A"));
    QVERIFY(label->toolTip().isEmpty());
}

// A preset name wider than its combo ends in an ellipsis; one that fits is
// shown whole.
void TestPanelLayout::presetNamesElidedWithMark()
{
    showReadyPanel();
    const QStringList names{QStringLiteral("G.722"), QStringLiteral("AAC mono 64"),
                            QStringLiteral("MPEG L2 stereo 256k broadcast")};
    QList<CodingPreset> presets;
    for (int i = 0; i < names.size(); ++i)
        presets.append(PanelModel::preset(names.at(i), 1 + 2 * i));
    // In double mode the first codec offers the second list too.
    panel->setCodingPresets(1, presets);
    panel->setCodingPresets(2, presets);
    settle();
    PanelComboBox *combo = panel->codecWidget1->presetCombo;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxEditField, combo);
    QStringList cut;
    for (const CodingPreset &preset : std::as_const(presets)) {
        const QString name = preset.name;
        panel->setCodecCoding(1, preset);
        panel->refresh();
        QCOMPARE(combo->currentText(), name);
        const QString shown = combo->shownText();
        // Whole, or a beginning of it with the mark; either fits the field.
        QVERIFY(combo->fontMetrics().horizontalAdvance(shown) <= field.width());
        if (shown != name) {
            QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
            QVERIFY(name.startsWith(shown.chopped(1)));
            cut.append(name);
        } else {
            QVERIFY(combo->fontMetrics().horizontalAdvance(name) <= field.width());
        }
    }
    QVERIFY(!cut.contains(QStringLiteral("G.722")));
    QVERIFY(cut.contains(QStringLiteral("MPEG L2 stereo 256k broadcast")));
}

// The meters are as wide while the device is unavailable as once it is
// ready with stereo meters: nothing beside them moves.
void TestPanelLayout::metersKeepWidth()
{
    DeviceWidgetOptions options;
    options.widgetOptions = 1;
    panel = new TarvoWidget(&client, 7, options);
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    window->resize(760, 300);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    settle();
    CodecWidget *codec = panel->codecWidget1;
    QVERIFY(!codec->txMeter->isStereo());
    const QRect tx = codec->txMeter->geometry();
    const QRect rx = codec->rxMeter->geometry();
    const QRect text = codec->textField->geometry();

    panel->panelState = PanelState::PanelReady;
    panel->deviceState = 0;
    panel->setCodecMode(CodecMode::Single);
    panel->refresh();
    settle();
    QVERIFY(codec->txMeter->isStereo());
    QCOMPARE(codec->txMeter->geometry(), tx);
    QCOMPARE(codec->rxMeter->geometry(), rx);
    QCOMPARE(codec->textField->geometry().width(), text.width());
}

// However tall the window, the free text fills the panel's middle, down to
// the meters' foot.
void TestPanelLayout::freeTextTakesSpareHeight()
{
    showReadyPanel();
    CodecWidget *codec = panel->codecWidget1;
    int previous = 0;
    for (const int height : {400, 800, 1200}) {
        window->resize(1280, height);
        settle();
        const QRect text = codec->textField->geometry();
        const QRect meters = codec->txMeter->parentWidget()->geometry();
        QVERIFY2(text.height() >= meters.height() - 4,
                 qPrintable(QStringLiteral("%1: %2 < %3").arg(height).arg(text.height()).arg(meters.height())));
        QVERIFY(text.height() > previous);
        previous = text.height();
        if (height == 800)
            QVERIFY(window->grab().save(QStringLiteral(TARVO_SCREENSHOT_DIR "/panel-1280x800.png")));
    }
}

void TestPanelLayout::combosSizedWithoutTheirList_data()
{
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("empty") << 9 << QStringList();
    QTest::newRow("short names") << 9 << QStringList{"Eth 1", "ISDN"};
    QTest::newRow("a long name, large font")
        << 16 << QStringList{QStringLiteral("MPEG L2 stereo 256k broadcast with a very long name")};
    QTest::newRow("small font") << 6 << QStringList{"G722"};
}

// The panel's network and preset combos take the room a combo sized by a
// minimum length of nothing and an icon would, whatever they hold, and
// build no open list until it is needed: every panel built one for each.
void TestPanelLayout::combosSizedWithoutTheirList()
{
    QFETCH(int, pointSize);
    QFETCH(QStringList, items);
    QFont font = QApplication::font();
    font.setPointSize(pointSize);
    PanelComboBox combo;
    QComboBox reference;
    for (QComboBox *each : {static_cast<QComboBox *>(&combo), &reference}) {
        each->setFont(font);
        each->setMinimumWidth(60);
        each->addItems(items);
    }
    combo.setSizeIgnoresItems(true);
    reference.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // As a layout sees them: the hints within the minimum width.
    const QWidgetItem item(&combo);
    const QWidgetItem referenceItem(&reference);
    QCOMPARE(item.sizeHint(), referenceItem.sizeHint());
    QCOMPARE(item.minimumSize(), referenceItem.minimumSize());
    // As a panel is built, before the server lists anything.
    DeviceWidgetOptions options;
    options.widgetOptions = 3;
    const TarvoWidget built(&client, 1, options);
    for (const CodecWidget *codec : {built.codecWidget1, built.codecWidget2}) {
        QVERIFY(codec->networkCombo->findChildren<QAbstractItemView *>().isEmpty());
        QVERIFY(codec->presetCombo->findChildren<QAbstractItemView *>().isEmpty());
    }
}

QTEST_MAIN(TestPanelLayout)
#include "tst_panellayout.moc"
