/*
 * Builds the panel of one codec and redraws it from the device panel's model. updateDisplay
 * collects the facts, lets CodecDisplay judge them and sets controls, colour and status line to
 * match; in the idle case showIdle fills the lists first and has the facts judged again. A change
 * of state writes that state's default text, so a more specific text has to be set after setState.
 * The fill, select and show methods block the combos' signals, so a change that comes from the
 * model is not reported as a choice.
 */
#include "codecwidget.h"

#include "audiolevelwidget.h"
#include "elidedlabel.h"
#include "networkid.h"
#include "networkname.h"
#include "panelcombobox.h"
#include "panelstyle.h"
#include "qlineeditex.h"
#include "qplaintexteditex.h"
#include "tarvoaudioconnection.h"
#include "tarvowidget.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The default status text of each display state; its colour is the panel
// style's.
const char *const statusTexts[] = {
    QT_TRANSLATE_NOOP("CodecWidget", "Not connected to codec"),
    QT_TRANSLATE_NOOP("CodecWidget", "Codec initialization in progress..."),
    QT_TRANSLATE_NOOP("CodecWidget", "Codec initialization failed"),
    QT_TRANSLATE_NOOP("CodecWidget", "Codec not ready"),
    QT_TRANSLATE_NOOP("CodecWidget", "Call in progress"),
    QT_TRANSLATE_NOOP("CodecWidget", "Call in progress"),
    QT_TRANSLATE_NOOP("CodecWidget", "Call in progress"),
    QT_TRANSLATE_NOOP("CodecWidget", "Call in progress"),
    QT_TRANSLATE_NOOP("CodecWidget", "Ready"),
    QT_TRANSLATE_NOOP("CodecWidget", "Ready"),
};

// An unknown state looks like "not ready".
int lookOf(int state)
{
    // With ten texts, 0 to 9 come back unchanged while -1 and 10 become DisplayNotReady, which
    // also keeps statusText inside the table.
    return state < 0 || state >= int(std::size(statusTexts)) ? int(CodecDisplayState::DisplayNotReady) : state;
}

// A block in the panel's neutral grey; it and all it holds take no state
// colour.
void makeGrey(QFrame *block)
{
    PanelStyle::fill(block, PanelStyle::GreyBlock);
}

// A frame without a shape and a layout with no margins and no spacing, the
// building block of the panel.
template<typename Layout>
Layout *plainFrame(QFrame *&frame)
{
    // Overwrites the pointer passed in, which may be a local or a member. The frame has no parent
    // until the caller adds it to a layout, and through that to the panel that deletes it.
    frame = new QFrame;
    auto *layout = new Layout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

QFont boldFont(QFont font)
{
    font.setWeight(QFont::Bold);
    return font;
}

// The configured size when it is larger than the font's own.
QFont raisedFont(QFont font, int pointSize)
{
    // Capped before the comparison, so a configured size can enlarge the font but not shrink it: a
    // 9-point font stays at 9 for a setting of 8 and becomes 12 for 12, if maxPointSize allows
    // that much.
    pointSize = qMin(pointSize, DeviceWidgetOptions::maxPointSize);
    if (pointSize > font.pointSize())
        font.setPointSize(pointSize);
    return font;
}

QLabel *badge(const QString &text)
{
    auto *label = new QLabel(text);
    label->setFont(boldFont(label->font()));
    label->setFrameStyle(QFrame::Panel | QFrame::Raised);
    PanelStyle::setBadge(label, PanelStyle::GreyBadge);
    return label;
}

QToolButton *iconButton(PanelStyle::Icon icon, const QString &name)
{
    auto *button = new QToolButton;
    // buttonFrame takes its fixed size from this one, so the call button must start out with the
    // larger of its two sizes.
    button->setFixedSize(40, 40);
    button->setIcon(PanelStyle::icon(icon));
    button->setIconSize(QSize(30, 30));
    button->setAccessibleName(name);
    button->setToolTip(name);
    return button;
}

QLineEdit *partyLine(CodecWidget *owner, int pointSize)
{
    auto *line = new CodecWidgetUI::QLineEditEx(owner);
    line->setFrame(false);
    // Without a frame the style leaves the field unpainted and pads it to a
    // framed field's height: a white band just the text's height (and a
    // pixel each side) instead.
    line->setAutoFillBackground(true);
    // In a redraw it is showIdle that opens the number line for typing, when TypedNumber is set.
    line->setReadOnly(true);
    line->setAlignment(Qt::AlignCenter);
    line->setFont(raisedFont(line->font(), pointSize));
    // Measured after the font is set, since a raised font needs more. A text height of 18 gives
    // 20, and one below 14 still gives 16.
    line->setFixedHeight(qMax(line->fontMetrics().height(), 14) + 2);
    return line;
}

bool isLive(const TarvoBaseConnection *connection)
{
    // Null counts as not live, so the result of a lookup can be passed in unchecked.
    return connection && connection->isLive();
}

// The width a combo needs to show the longest of texts whole.
int comboWidthFor(const QComboBox *combo, const QStringList &texts)
{
    int textWidth = 0;
    for (const QString &text : texts)
        textWidth = qMax(textWidth, combo->fontMetrics().horizontalAdvance(text));
    QStyleOptionComboBox option;
    // initFrom knows only what is common to widgets, so the combo's own fields are filled in by
    // hand. Without them the style could not tell how much room the frame needs.
    option.initFrom(combo);
    option.editable = false;
    option.frame = combo->hasFrame();
    const QSize content(textWidth, combo->fontMetrics().height());
    // A few pixels more than the style asks: some draw the text inset.
    return combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, content, combo).width() + 4;
}

} // namespace

// Builds the blocks from top to bottom and only then sets the first state, because applyState and
// resetDisplay write to labels, combos, lines and meters that must exist by then. connectControls
// comes last, when the controls hold their reset values.
CodecWidget::CodecWidget(int index, TarvoWidget *panel)
    : QFrame(panel)
    , codecIndex(index)
    , devicePanel(panel)
{
    setObjectName(QStringLiteral("codec%1").arg(index));
    // A panel without a device panel gets the default options; the methods below test devicePanel
    // as well.
    const DeviceWidgetOptions options = panel ? panel->options : DeviceWidgetOptions();

    auto *mainLayout = new QVBoxLayout(this);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);

    // Upper block: header, network grid and status line.
    QFrame *upper;
    QVBoxLayout *upperLayout = plainFrame<QVBoxLayout>(upper);
    QFrame *header;
    QHBoxLayout *headerLayout = plainFrame<QHBoxLayout>(header);
    header->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    makeGrey(header);
    // Filled across, so that the name has all the room the badges leave.
    headerLayout->setAlignment(Qt::AlignVCenter);
    sipLabel = badge(index == 2 ? QStringLiteral("S2") : QStringLiteral("S1"));
    headerLayout->addWidget(sipLabel, 0, Qt::AlignHCenter);
    // Panel 1 alone has a second badge, since in single codec mode it stands for both accounts.
    // The methods that use secondSipLabel test it first.
    if (index == 1) {
        secondSipLabel = badge(QStringLiteral("S2"));
        secondSipLabel->hide();
        headerLayout->addWidget(secondSipLabel, 0, Qt::AlignHCenter);
    }
    nameLabel = new ElidedLabel;
    // The name comes from the server: never interpreted as markup.
    nameLabel->setTextFormat(Qt::PlainText);
    nameLabel->setFont(raisedFont(boldFont(nameLabel->font()), options.infoPointSize));
    headerLayout->addWidget(nameLabel, 1, Qt::AlignHCenter);
    upperLayout->addWidget(header);

    QVBoxLayout *settingsLayout = plainFrame<QVBoxLayout>(settingsBlock);
    auto *grid = settingsGrid = new QFrame;
    makeGrey(grid);
    auto *gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(1, 1, 1, 1);
    gridLayout->setSpacing(2);
    const int stretches[] = {0, 1, 0, 1};
    for (int column = 0; column < 4; ++column)
        gridLayout->setColumnStretch(column, stretches[column]);
    auto *networkLabel = new QLabel(tr("Network"));
    PanelStyle::setLook(networkLabel, PanelStyle::GreenCaption);
    networkCombo = new PanelComboBox;
    auto *presetLabel = new QLabel(tr("Preset"));
    presetCombo = new PanelComboBox;
    auto *algorithmCaption = new QLabel(tr("Algorithm"));
    algorithmLabel = new ElidedLabel;
    algorithmLabel->setTextFormat(Qt::PlainText);
    // The cast gives the list a single element type; an ElidedLabel pointer among QLabel pointers
    // would not compile.
    for (QLabel *label : {presetLabel, algorithmCaption, static_cast<QLabel *>(algorithmLabel)})
        PanelStyle::setLook(label, PanelStyle::RedCaption);
    // Both as wide as the longest network name: a fixed width, so that no
    // list the server sends changes the panel's size. A preset name longer
    // than that is shown whole in the tooltip and the open list.
    const int comboWidth = qMax(60, comboWidthFor(networkCombo, NetworkName::shortTexts()));
    for (PanelComboBox *combo : {networkCombo, presetCombo}) {
        combo->setMinimumWidth(comboWidth);
        combo->setSizeIgnoresItems(true);
        combo->setInsertPolicy(QComboBox::InsertAlphabetically);
    }
    // fillCodingPresetCombo and showCoding block this signal and therefore set the tooltip
    // themselves.
    connect(presetCombo, &QComboBox::currentTextChanged, presetCombo, [this](const QString &text) {
        presetCombo->setToolTip(ElidedLabel::plainToolTip(text));
    });
    gridLayout->addWidget(networkLabel, 0, 0);
    gridLayout->addWidget(networkCombo, 0, 1);
    gridLayout->addWidget(presetLabel, 0, 2);
    gridLayout->addWidget(presetCombo, 0, 3);
    gridLayout->addWidget(algorithmCaption, 1, 0);
    gridLayout->addWidget(algorithmLabel, 1, 1, 1, 3);
    settingsLayout->addWidget(grid);
    // What is in this list disappears from panel 2 in single codec mode. The status frame is left
    // out, because its line then carries the "Single codec mode" text.
    hideableFrames.append(grid);

    statusFrame = new QFrame;
    makeGrey(statusFrame);
    auto *statusLayout = new QVBoxLayout(statusFrame);
    statusLayout->setContentsMargins(2, 0, 0, 1);
    statusLayout->setSpacing(0);
    statusLayout->setAlignment(Qt::AlignCenter);
    statusLine = new QLineEdit;
    statusLine->setReadOnly(true);
    statusLine->setFocusPolicy(Qt::NoFocus);
    statusLayout->addWidget(statusLine);
    settingsLayout->addWidget(statusFrame);
    // Adds up the heights of the grid and the status frame, so both must be complete.
    fitSettingsBlock();
    upperLayout->addWidget(settingsBlock);
    mainLayout->addWidget(upper);

    // Middle block: the free text beside the meters.
    QHBoxLayout *middleLayout = plainFrame<QHBoxLayout>(middleBlock);
    middleBlock->setMinimumHeight(52);
    middleLayout->setContentsMargins(2, 2, 0, 0);
    textField = new CodecWidgetUI::QPlainTextEditEx(this);
    textField->setFrameStyle(QFrame::NoFrame);
    textField->setFont(raisedFont(boldFont(textField->font()), options.textPointSize));
    if (options.textLineCount > 0) {
        // The height follows the raised font, set just before. Three lines of 16 pixels make a
        // field of 57 and raise the block to 59; two lines make 41, and the block keeps its 52.
        const int lines = qMin(options.textLineCount, DeviceWidgetOptions::maxTextLineCount);
        const int height = textField->fontMetrics().lineSpacing() * lines + 9;
        textField->setFixedHeight(height);
        if (height > middleBlock->minimumHeight())
            middleBlock->setMinimumHeight(height + 2);
    }
    // A free text of no set number of lines takes all the height there is.
    if (options.textLineCount > 0)
        middleLayout->addWidget(textField, 0, Qt::AlignTop);
    else
        middleLayout->addWidget(textField);
    auto *meterFrame = new QFrame;
    meterFrame->setMinimumWidth(60);
    auto *meterLayout = new QHBoxLayout(meterFrame);
    meterLayout->setContentsMargins(2, 2, 2, 2);
    meterLayout->setSpacing(2);
    txMeter = new AudioLevelWidget(0);
    rxMeter = new AudioLevelWidget(1);
    meterLayout->addWidget(txMeter);
    meterLayout->addWidget(rxMeter);
    middleLayout->addWidget(meterFrame);
    // The stretch gives this block the spare height, while the blocks above and below keep theirs.
    mainLayout->addWidget(middleBlock, 1);

    // Bottom row: phone book, party, call.
    auto *bottom = new QFrame;
    auto *bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(5, 5, 5, 5);
    bottomLayout->setSpacing(5);
    auto buttonFrame = [&](QToolButton *button) {
        QFrame *frame;
        QVBoxLayout *layout = plainFrame<QVBoxLayout>(frame);
        layout->setContentsMargins(0, 2, 0, 2);
        layout->setAlignment(Qt::AlignCenter);
        layout->addWidget(button);
        // Sized for the larger call button: the hang-up button moves nothing.
        frame->setFixedSize(frame->sizeHint());
        return frame;
    };
    directoryButton = iconButton(PanelStyle::PhoneBookIcon, tr("Phone book"));
    QFrame *directoryFrame = buttonFrame(directoryButton);
    bottomLayout->addWidget(directoryFrame);
    hideableFrames.append(directoryFrame);
    QFrame *party;
    QVBoxLayout *partyLayout = plainFrame<QVBoxLayout>(party);
    party->setMinimumWidth(140);
    partyLayout->setAlignment(Qt::AlignHCenter);
    // Neither line is hidden yet when the height of party is taken below. After resetDisplay the
    // empty name line is, and a layout leaves hidden widgets out of its size.
    callerNameLine = partyLine(this, options.infoPointSize);
    numberLine = partyLine(this, options.infoPointSize);
    partyLayout->addWidget(callerNameLine);
    partyLayout->addWidget(numberLine);
    // Room for both lines whether or not the name is shown.
    party->setFixedHeight(party->sizeHint().height());
    bottomLayout->addWidget(party, 1);
    hideableFrames.append(party);
    callButton = iconButton(PanelStyle::CallIcon, tr("Call"));
    QFrame *callFrame = buttonFrame(callButton);
    bottomLayout->addWidget(callFrame);
    hideableFrames.append(callFrame);
    mainLayout->addWidget(bottom, 0, Qt::AlignBottom);

    // The panel starts in state 0, so its look is set here once: setState
    // only sets changes.
    applyState(CodecDisplayState::DisplayNotConnected);
    // The full reset also fills in the name and the party lines. Its own setState changes nothing,
    // as applyState has just set that state.
    resetDisplay(true);
    connectControls();
}

CodecWidget::~CodecWidget() = default;

QString CodecWidget::statusText(int state)
{
    // Translated at each call and not in the table, which is set up before a translator can be
    // installed.
    return tr(statusTexts[lookOf(state)]);
}

// A fixed height, so that hiding the grid in single codec mode moves
// nothing; at least as tall as the lines need, so that no combo or line is
// squeezed. The panel is built before it joins the window's style sheet,
// which changes what combos and captions need: measured again then.
void CodecWidget::fitSettingsBlock()
{
    // The grid is asked for its own size. The block's layout would leave it out while it is
    // hidden, and the height would then depend on the codec mode.
    const int lines = settingsGrid->sizeHint().height() + statusFrame->sizeHint().height();
    settingsBlock->setFixedHeight(qMax(56, lines + 2 * settingsBlock->frameWidth()));
}

void CodecWidget::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // The base class goes first. Fixing the height of a child is no style change of this widget,
    // so the call does not come back here.
    if (event->type() == QEvent::StyleChange)
        fitSettingsBlock();
}

void CodecWidget::paintEvent(QPaintEvent *event)
{
    // The colour goes under the frame, so it is painted first; the other way round it would cover
    // the frame. The temporary painter ends with this statement, before QFrame opens its own on
    // the same widget.
    QPainter(this).fillRect(rect(), PanelStyle::stateColour(this));
    QFrame::paintEvent(event);
}

void CodecWidget::setState(int state)
{
    // An unchanged state leaves the status text alone too. From "negotiating" to "waiting for
    // sync" the state stays DisplayCallSetup, so the caller has to write the new text itself.
    if (state != displayState)
        applyState(state);
}

void CodecWidget::applyState(int state)
{
    displayState = state;
    // A neutral display-only panel takes the colour of state 0 and keeps it: a change from 0 to 5
    // then alters the text but not the colour.
    if (state == CodecDisplayState::DisplayNotConnected || !neutralFrame)
        PanelStyle::setState(this, lookOf(state));
    // In these states updateDisplay returns before colourBadges, so a badge would keep the colour
    // of an earlier registration if it were not greyed here.
    if (state >= CodecDisplayState::DisplayNotConnected && state <= CodecDisplayState::DisplayInitFailed) {
        PanelStyle::setBadge(sipLabel, PanelStyle::GreyBadge);
        if (secondSipLabel)
            PanelStyle::setBadge(secondSipLabel, PanelStyle::GreyBadge);
    }
    statusLine->setText(statusText(state));
}

void CodecWidget::resetDisplay(bool full)
{
    setState(CodecDisplayState::DisplayNotConnected);
    setCodecMode(devicePanel && (devicePanel->options.widgetOptions & DeviceWidgetOptions::DoubleLayoutAtReset)
                     ? CodecMode::Double
                     : CodecMode::Single);
    setDeviceOptions(0);
    setMetersStereo(false);
    // Empty lists and invalid coding also clear both selections, so nothing of the previous device
    // can be read back from the combos.
    fillNetworkCombo(QStringList());
    fillCodingPresetCombo(QList<CodingPreset>());
    showCoding(CodingParameters());
    selectNetwork(QString());
    setAudioLevels(0, 0, 0, 0);
    networkCombo->setEnabled(false);
    presetCombo->setEnabled(false);
    directoryButton->setEnabled(false);
    callButton->setEnabled(false);
    showCallButton(false);
    numberLine->setReadOnly(true);
    // A reset that is not full keeps the name, the party lines and callInfo, from which showIdle
    // shows the party again.
    if (full) {
        nameLabel->setText(tr("NO NAME"));
        setCallInfo(QString(), QString());
        callInfo.clear();
    }
}

void CodecWidget::setCodecMode(int codecMode)
{
    const quint32 widgetOptions = devicePanel ? devicePanel->options.widgetOptions : 0;
    const quint32 readOnlyBit =
        codecIndex == 1 ? DeviceWidgetOptions::Codec1DisplayOnly : DeviceWidgetOptions::Codec2DisplayOnly;
    // Worked out anew at each call and kept for the redraws, which open a control only when
    // readOnly is false. neutralFrame needs both bits: the neutral option does nothing for a panel
    // that can be operated.
    readOnly = (widgetOptions & readOnlyBit) != 0;
    neutralFrame = readOnly && (widgetOptions & DeviceWidgetOptions::NeutralDisplayOnly);
    const bool doubleMode = codecMode == CodecMode::Double;
    if (codecIndex == 1) {
        if (!secondSipLabel)
            return;
        // With two codecs the S2 badge is on panel 2, so panel 1 drops its copy. With one, panel 1
        // shows it if the device has the option for a second account; dstreamMode decides which
        // option bit is asked.
        if (doubleMode) {
            secondSipLabel->hide();
        } else {
            const bool dualStream = devicePanel && devicePanel->dstreamMode == 1;
            const unsigned accountOption =
                dualStream ? TarvoAbstractDevice::IpDstreamMulti : TarvoAbstractDevice::IpDsipsvr;
            secondSipLabel->setVisible(deviceOptions & accountOption);
        }
    } else if (codecIndex == 2) {
        // In single mode panel 2 either goes altogether or loses only its controls and keeps the
        // header, status line, free text and meters.
        if (widgetOptions & DeviceWidgetOptions::HideSecondInSingleMode) {
            setVisible(doubleMode);
        } else {
            for (QWidget *frame : std::as_const(hideableFrames))
                frame->setVisible(doubleMode);
        }
    }
}

void CodecWidget::setDeviceOptions(unsigned options)
{
    // Kept because setCodecMode reads it for the second badge, fillNetworkCombo for the network
    // names and colourBadges for the second stream.
    deviceOptions = options;
    sipLabel->setVisible(codecIndex == 1 || (options & TarvoAbstractDevice::IpDcodec));
}

void CodecWidget::setMetersStereo(bool stereo)
{
    txMeter->setStereo(stereo);
    rxMeter->setStereo(stereo);
}

void CodecWidget::setAudioLevels(int txLeft, int rxLeft, int txRight, int rxRight)
{
    // The arguments alternate between the meters, left pair before right pair, so each is tied to
    // its bar by name here. A call with 10, KeepLevel, 12, KeepLevel moves both transmit bars and
    // leaves the receive meter as it is.
    const struct {
        AudioLevelWidget *meter;
        int channel;
        int value;
    } levels[] = {{txMeter, 0, txLeft}, {txMeter, 1, txRight}, {rxMeter, 0, rxLeft}, {rxMeter, 1, rxRight}};
    for (const auto &level : levels) {
        if (level.value != KeepLevel)
            level.meter->setLevel(level.value, level.channel);
    }
}

void CodecWidget::setAudioLevels(int tx, int rx)
{
    // Sets channel 0, the one bar a mono meter draws. Channel 1 keeps its last level.
    if (tx != KeepLevel)
        txMeter->setLevel(tx, 0);
    if (rx != KeepLevel)
        rxMeter->setLevel(rx, 0);
}

void CodecWidget::setCallInfo(const QString &name, const QString &number)
{
    callerNameLine->setText(name);
    // An empty name gives up its line and the number moves to the middle; the fixed height of the
    // party frame keeps the rest in place.
    callerNameLine->setVisible(!name.isEmpty());
    numberLine->setText(number);
    // Setting the text leaves the cursor at its end, and a number too long for the line would show
    // its tail. This brings the first digits into view.
    numberLine->home(false);
    // A tooltip that looks like markup is rendered as such: the server's
    // number is shown as the text it is.
    numberLine->setToolTip(number.isEmpty() ? QString() : Qt::convertFromPlainText(number, Qt::WhiteSpaceNoWrap));
}

void CodecWidget::setAlgorithmText(const CodingParameters &coding)
{
    algorithmLabel->setText(coding.algorithm == CodingAlgorithm::Invalid ? QString() : coding.description());
}

void CodecWidget::fillNetworkCombo(const QStringList &networks)
{
    const QSignalBlocker blocker(networkCombo);
    networkCombo->clear();
    const int model = devicePanel ? devicePanel->deviceModel : -1;
    for (const QString &network : networks) {
        // The item shows the short name and carries the server's text as data, by which
        // selectNetwork finds it. A network without a short name is left out and so cannot be
        // selected.
        const QString name = NetworkName::of(network, model, deviceOptions).shortText();
        if (!name.isEmpty())
            networkCombo->addItem(name, network);
    }
    // A combo selects the first item added to it when empty. Left so, it would show a network that
    // nobody chose.
    networkCombo->setCurrentIndex(-1);
}

void CodecWidget::selectNetwork(const QString &network)
{
    const QSignalBlocker blocker(networkCombo);
    // A network that is not in the list gives -1 from findData, just as an empty one does, and
    // showIdle then reports that none is selected.
    networkCombo->setCurrentIndex(network.isEmpty() ? -1 : networkCombo->findData(network));
}

void CodecWidget::fillCodingPresetCombo(const QList<CodingPreset> &presets)
{
    const QSignalBlocker blocker(presetCombo);
    presetCombo->clear();
    for (const CodingPreset &preset : presets) {
        // The data is the text of the coding alone, without the preset's name, because showCoding
        // searches with the text of plain coding parameters. Of two presets with the same coding
        // it finds the first.
        presetCombo->addItem(preset.name, static_cast<const CodingParameters &>(preset).toText());
        presetCombo->setItemData(presetCombo->count() - 1, ElidedLabel::plainToolTip(preset.name),
                                 Qt::ToolTipRole);
    }
    // The open list is built on first use: an empty one, before any preset
    // came, needs no width, and every panel is spared building it.
    if (!presets.isEmpty() || presetListWidened) {
        // presetListWidened tells that a width was set. A list that becomes empty is put back to 0
        // once, and further empty fills leave the view alone.
        QAbstractItemView *list = presetCombo->view();
        list->setMinimumWidth(presets.isEmpty() ? 0 : list->sizeHintForColumn(0) + 2 * list->frameWidth());
        presetListWidened = !presets.isEmpty();
    }
    presetCombo->setCurrentIndex(-1);
    presetCombo->setToolTip(QString());
}

void CodecWidget::showCoding(const CodingParameters &coding)
{
    const QSignalBlocker blocker(presetCombo);
    setAlgorithmText(coding);
    // Coding that matches no preset clears the selection and the tooltip, yet the algorithm label
    // still describes it.
    presetCombo->setCurrentIndex(coding.algorithm == CodingAlgorithm::Invalid
                                     ? -1
                                     : presetCombo->findData(coding.toText()));
    presetCombo->setToolTip(ElidedLabel::plainToolTip(presetCombo->currentText()));
}

void CodecWidget::showCallButton(bool hangUp)
{
    // Every redraw comes here, and setting the icon decodes its image: the
    // button is changed only when it shows the other action.
    if (callButtonHangsUp == hangUp)
        return;
    callButtonHangsUp = hangUp;
    if (hangUp) {
        callButton->setFixedSize(30, 30);
        callButton->setIcon(PanelStyle::icon(PanelStyle::HangUpIcon));
        callButton->setAccessibleName(tr("Hang up"));
        callButton->setToolTip(tr("Hang up"));
    } else {
        callButton->setFixedSize(40, 40);
        callButton->setIcon(PanelStyle::icon(PanelStyle::CallIcon));
        callButton->setAccessibleName(tr("Call"));
        callButton->setToolTip(tr("Call"));
    }
}

void CodecWidget::updateDisplay()
{
    if (!devicePanel)
        return;
    const TarvoWidget &device = *devicePanel;
    const DeviceCodec &codec = device.codec(codecIndex);
    // Only audio connections live on a codec's audio link.
    const auto *connection = dynamic_cast<const TarvoAudioConnection *>(codec.audioConnection());
    // A missing connection and one of another type both come out of the cast as null and count as
    // no call.
    const bool inCall = connection && codec.hasConnection();

    CodecDisplay::Facts facts;
    // The device panel's states up to "failed" are the display states of
    // the same numbers.
    facts.devicePanelReady = device.panelState == PanelState::PanelReady;
    facts.devicePanelState = device.panelState;
    facts.codecIndex = codecIndex;
    facts.singleCodecMode = device.codecMode == CodecMode::Single;
    // Panel 2 copies what panel 1 showed last, so panel 1 must be updated first for the two to
    // agree.
    facts.firstCodecState = device.codecWidget1 ? device.codecWidget1->displayState : displayState;
    facts.firstCodecAudioMode = device.codec1.coding.audioMode;
    facts.deviceState = device.deviceState;
    facts.hasCall = inCall;
    facts.commStatus = inCall ? connection->commStatus : CommStatus::Invalid;
    facts.callStatus = inCall ? connection->callStatus : CallStatus::Idle;
    // The network, number and preset facts are still false here. They matter only in the idle
    // case, where showIdle fills them in and does not use this view.
    const CodecDisplay view = CodecDisplay::of(facts);

    switch (view.situation) {
    case CodecDisplay::Unchanged:
        return;
    case CodecDisplay::FollowsDevicePanel:
        setState(view.state);
        return;
    // The controls are left as they are; only colour and text follow codec 1.
    case CodecDisplay::MirrorsFirstCodec:
        setState(view.state);
        statusLine->setText(view.statusText);
        break;
    case CodecDisplay::CodecNotReady:
        // Network and preset can be chosen before the codec is ready, but nothing can be dialled.
        // The network belongs to the whole device and is chosen in panel 1 only.
        networkCombo->setEnabled(!readOnly && codecIndex == 1);
        presetCombo->setEnabled(!readOnly);
        callButton->setEnabled(false);
        directoryButton->setEnabled(false);
        numberLine->setReadOnly(true);
        setState(view.state);
        showCoding(codec.coding);
        statusLine->setText(view.statusText);
        break;
    case CodecDisplay::InCall:
    case CodecDisplay::Releasing:
        // These two situations arise only when hasCall is set, which takes a connection that is
        // not null.
        showCall(device, *connection, view);
        break;
    case CodecDisplay::Idle:
        showIdle(device, facts);
        break;
    }
    colourBadges(device);
}

void CodecWidget::showCall(const TarvoWidget &device, const TarvoAudioConnection &connection,
                           const CodecDisplay &view)
{
    const bool leasedLine = NetworkName::isLeasedLine(device.defaultNetwork);
    // Unless the panel is read-only, exactly one of the two is open: the network choice on a
    // leased line, the call button on any other network.
    networkCombo->setEnabled(!readOnly && leasedLine);
    callButton->setEnabled(!readOnly && !leasedLine);
    showCallButton(true);
    directoryButton->setEnabled(false);
    presetCombo->setEnabled(false);
    numberLine->setReadOnly(true);

    setState(view.state);
    statusLine->setText(view.statusText);
    // A call that is ending keeps the party and coding already shown.
    if (view.situation == CodecDisplay::Releasing)
        return;
    // Once synchronized, the panel shows the coding the call really sends with, which may differ
    // from the codec's setting. showIdle puts the setting back afterwards.
    if (view.state == CodecDisplayState::DisplayCallEstablished
        && connection.txCoding.algorithm != CodingAlgorithm::Invalid) {
        showCoding(connection.txCoding);
        setAlgorithmText(connection.txCoding);
    }

    const QStringList &numbers = connection.callInfo.numbers;
    if (connection.direction == CallDirection::Outgoing) {
        // A name held in callInfo goes before the connection's own, and without a number the lines
        // stay as they are. setCallInfo writes only the lines and not the callInfo member, so the
        // panel's own party returns when the call is over.
        if (!numbers.isEmpty())
            setCallInfo(callInfo.name.isEmpty() ? connection.callInfo.name : callInfo.name, numbers.first());
    } else if (connection.direction == CallDirection::Incoming) {
        if (numbers.isEmpty())
            setCallInfo(tr("No caller ID"), QString());
        else if (connection.callInfo.name.isEmpty())
            setCallInfo(tr("Unknown"), numbers.first());
        else
            setCallInfo(connection.callInfo.name, numbers.first());
    }
}

// facts is a copy, because its last three fields are filled in here, after the selections are
// made.
void CodecWidget::showIdle(const TarvoWidget &device, CodecDisplay::Facts facts)
{
    const bool leasedLine = NetworkName::isLeasedLine(device.defaultNetwork);
    // In double mode a call on codec 2 locks the network in panel 1 as well, since both codecs use
    // the device's default network.
    if (codecIndex == 1)
        networkCombo->setEnabled(!readOnly && !(device.codecMode == CodecMode::Double && device.codec2.hasConnection()));
    else
        networkCombo->setEnabled(false);
    presetCombo->setEnabled(!readOnly);
    directoryButton->setEnabled(!readOnly && !leasedLine);
    callButton->setEnabled(!readOnly && !callInfo.numbers.isEmpty());
    showCallButton(false);
    if (device.options.widgetOptions & DeviceWidgetOptions::TypedNumber)
        numberLine->setReadOnly(readOnly || leasedLine);
    const DeviceCodec &codec = device.codec(codecIndex);
    // Must come before presetSelected is read below, as it decides whether a preset is selected.
    showCoding(codec.coding);
    setCallInfo(callInfo.name, callInfo.numbers.value(0));

    // The lists as the lines above have left them.
    facts.networkSelected = networkCombo->currentIndex() >= 0;
    facts.numberGiven = !callInfo.numbers.isEmpty();
    facts.presetSelected = presetCombo->currentIndex() >= 0;
    // The other facts have not changed, so the situation is Idle again and only state and text can
    // differ. A network and a number without a preset give DisplayReady with "No preset is
    // currently selected"; without a network the state is DisplayNotReady.
    const CodecDisplay view = CodecDisplay::of(facts);
    setState(view.state);
    statusLine->setText(view.statusText);
}

int CodecWidget::badgeOf(const TarvoWidget &device, int account, const QString &network,
                         const CodingParameters &coding) const
{
    const SipRegistration &registration = device.sipRegistration(account);
    // Without registration the network does not matter: grey while no error is known, red once
    // there is one.
    if (!registration.registered)
        return registration.error.isEmpty() ? PanelStyle::GreyBadge : PanelStyle::RedBadge;
    switch (networkTypeFromText(network)) {
    case NetworkType::Ethernet:
        return PanelStyle::GreenBadge;
    case NetworkType::Mobile:
        // Mobile voice stays pale even if a data link is live. With any other algorithm a mobile
        // network is judged as Wifi is, full green only while a data connection on it is live.
        if (coding.algorithm == CodingAlgorithm::MobileVoice)
            return PanelStyle::PaleGreenBadge;
        [[fallthrough]];
    case NetworkType::Wifi:
        return isLive(device.findConnectionByNetwork(CommLink::Data, network)) ? PanelStyle::GreenBadge
                                                                               : PanelStyle::PaleGreenBadge;
    default:
        return PanelStyle::PaleGreenBadge;
    }
}

void CodecWidget::colourBadges(const TarvoWidget &device)
{
    const DeviceCodec &codec = device.codec(codecIndex);
    // badgeOf returns a plain int, hence the cast. Panel 2 shows account 2 and panel 1 shows
    // account 1.
    PanelStyle::setBadge(sipLabel, PanelStyle::Badge(badgeOf(device, codecIndex == 2 ? 2 : 1, device.defaultNetwork,
                                                             codec.coding)));
    // isVisibleTo ignores whether the panel itself is on screen, so the badge has the right colour
    // as soon as a hidden window appears.
    if (secondSipLabel && secondSipLabel->isVisibleTo(this)) {
        const bool secondStream = device.dstreamMode == 1 && (deviceOptions & TarvoAbstractDevice::IpDstreamMulti);
        // With a second stream the badge follows the network of that stream; otherwise both
        // accounts are judged by the default network.
        const QString &network = secondStream ? device.secondaryNetwork : device.defaultNetwork;
        PanelStyle::setBadge(secondSipLabel, PanelStyle::Badge(badgeOf(device, 2, network, device.codec1.coding)));
    }
}
