// The codec panel's controls: what the operator's choices and clicks do.
// Every change the program makes runs with the control's signals blocked,
// and the slots hang on activated(), so only the operator reaches them.
#include "codecwidget.h"

#include "historydial.h"
#include "panelcombobox.h"
#include "phonebookdialoggeometry.h"
#include "phonebookwidget.h"
#include "tarvowidget.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QToolButton>

void CodecWidget::connectControls()
{
    connect(networkCombo, qOverload<int>(&QComboBox::activated), this, &CodecWidget::defaultNetworkChanged);
    connect(presetCombo, qOverload<int>(&QComboBox::activated), this, &CodecWidget::codingPresetChanged);
    connect(directoryButton, &QToolButton::clicked, this, &CodecWidget::directoryButtonClicked);
    connect(callButton, &QToolButton::clicked, this, &CodecWidget::callButtonClicked);
    connect(numberLine, &QLineEdit::textEdited, this, &CodecWidget::callNumberTextEdited);
    connect(numberLine, &QLineEdit::editingFinished, this, &CodecWidget::callNumberEditingFinished);
    const QString persistence = devicePanel ? devicePanel->options.textPersistence : QString();
    if (persistence == QLatin1String("local") || persistence == QLatin1String("server"))
        connect(textField, &QPlainTextEdit::textChanged, this, &CodecWidget::textEditTextChanged);
}

bool CodecWidget::hasNetwork(const QString &network) const
{
    return !network.isEmpty() && networkCombo->findData(network) >= 0;
}

bool CodecWidget::hasCodingPreset(const CodingParameters &coding) const
{
    return coding.algorithm != CodingAlgorithm::Invalid && presetCombo->findData(coding.toText()) >= 0;
}

void CodecWidget::clearCallInfo()
{
    callInfo.clear();
    setCallInfo(QString(), QString());
    if (devicePanel)
        devicePanel->refresh();
}

namespace {

// Laying out a paragraph costs more than linear time in its length, and the
// field shows a few lines: a text from the server or a file is shown up to
// these bounds, so that one huge text cannot stall every console.
constexpr qsizetype shownCharacters = 4096;
constexpr qsizetype shownLineLength = 512;

// The length of the part of text shown, found without walking further.
qsizetype shownLength(const QString &text)
{
    const qsizetype end = qMin(text.size(), shownCharacters);
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < end; ++i) {
        if (text.at(i) == QLatin1Char('\n'))
            lineStart = i + 1;
        else if (i - lineStart >= shownLineLength)
            return i;
    }
    return end;
}

} // namespace

void CodecWidget::setTextFieldText(const QString &text)
{
    const QSignalBlocker blocker(textField);
    const qsizetype shown = shownLength(text);
    if (shown == text.size()) {
        cutText.clear();
        textField->setReadOnly(false);
        textField->setPlainText(text);
        return;
    }
    // Shown cut and read-only, the mark on the first line where it is seen
    // at once: what the operator sees is not the text, so it can be neither
    // edited nor sent back as if it were. Delete All still empties it.
    cutText = text;
    textField->setReadOnly(true);
    textField->setPlainText(tr("[Text cut: %1 of %2 characters shown]").arg(shown).arg(text.size())
                            + QLatin1Char('\n') + text.left(shown) + QChar(0x2026));
}

QString CodecWidget::textFieldText() const
{
    return isTextFieldCut() ? cutText : textField->toPlainText();
}

void CodecWidget::defaultNetworkChanged(int index)
{
    if (!devicePanel || index < 0)
        return;
    const QString network = networkCombo->itemData(index).toString();
    if (!network.isEmpty())
        devicePanel->changeDefaultNetwork(this, network);
}

void CodecWidget::codingPresetChanged(int index)
{
    if (!devicePanel || index < 0)
        return;
    const CodingParameters coding = CodingParameters::fromText(presetCombo->itemData(index).toString());
    if (coding.algorithm != CodingAlgorithm::Invalid)
        devicePanel->changeCodingPreset(this, coding.toText());
}

void CodecWidget::callButtonClicked()
{
    if (devicePanel)
        devicePanel->callOrHangUp(this, callInfo);
}

void CodecWidget::clearCallInfoClicked()
{
    clearCallInfo();
}

void CodecWidget::callNumberTextEdited(const QString &text)
{
    if (!devicePanel)
        return;
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    callInfo.clear();
    if (!parts.isEmpty())
        callInfo.addNumber(parts.first());
    const int cursor = numberLine->cursorPosition();
    devicePanel->refresh();
    // Dropped blanks and parts may have made the text shorter.
    numberLine->setCursorPosition(qMin(cursor, int(numberLine->text().size())));
}

void CodecWidget::callNumberEditingFinished()
{
    numberLine->home(false);
}

void CodecWidget::textEditTextChanged()
{
    if (devicePanel)
        devicePanel->textFieldChanges |= codecIndex == 2 ? 0x2 : 0x1;
}

void CodecWidget::clearTextEditClicked()
{
    cutText.clear();
    textField->setReadOnly(false);
    textField->clear();
}

void CodecWidget::directoryButtonClicked()
{
    if (!devicePanel)
        return;
    TarvoWidget &device = *devicePanel;
    const DeviceCodec &codec = device.codec(codecIndex);
    PhoneBookWidget dialog(device.client, device.deviceModel, int(device.deviceOptions), codec.coding,
                           networkCombo->currentText(), callInfo, &device);
    PhoneBookDialogGeometry &geometry = PhoneBookDialogGeometry::shared();
    if (device.options.widgetOptions & DeviceWidgetOptions::OpenOnCallHistory)
        geometry.lastDialPage = PhoneBookWidget::HistoryPage;
    dialog.applyGeometry(geometry);
    const int result = dialog.exec();
    geometry = PhoneBookDialogGeometry::fromDialog(dialog);
    if (result != QDialog::Accepted)
        return;

    if (dialog.currentPage == PhoneBookWidget::HistoryPage) {
        const CallHistoryEntry &entry = dialog.callEntry;
        HistoryDial::Codec situation;
        situation.codecIndex = codecIndex;
        situation.defaultNetwork = device.defaultNetwork;
        situation.networkOffered = hasNetwork(entry.network);
        situation.otherCodecBusy = device.codec(codecIndex == 2 ? 1 : 2).hasConnection();
        const QString refusal = HistoryDial::refusal(entry, situation);
        if (!refusal.isEmpty()) {
            QMessageBox::critical(&device, tr("Dial from call history"), refusal, QMessageBox::Ok);
            return;
        }
        // The history's call becomes the panel's own: the party shown during
        // and after it is that entry's, never an earlier choice's.
        if (device.sendDoSetupCall(codecIndex, entry.numbers, entry.network, entry.txCodec)) {
            callInfo = entry;
            device.refresh();
        }
        return;
    }
    // A network changed while the dialog was open makes the choice stale.
    if (networkCombo->currentText() != dialog.networkName)
        return;
    callInfo = dialog.callEntry;
    callInfo.network = device.defaultNetwork;
    callInfo.txCodec = codec.coding;
    device.refresh();
}
