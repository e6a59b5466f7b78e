#ifndef TARVO_CLIENT_CODECWIDGET_H
#define TARVO_CLIENT_CODECWIDGET_H

#include "callhistoryentry.h"
#include "codecdisplay.h"
#include "codingparameters.h"
#include "codingpreset.h"
#include "elidedlabel.h"
#include "panelcombobox.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>

#include <climits>

class AudioLevelWidget;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class TarvoWidget;

// The panel of one codec of a device: SIP badges and name, network, preset
// and algorithm, a status line, the free text beside the transmit and
// receive meters, and the phone-book button, the party and the call button.
// It keeps no model of its own: each redraw reads its device panel.
class CodecWidget : public QFrame
{
    Q_OBJECT

public:
    // A level given as this leaves its bar as it was.
    static constexpr int KeepLevel = INT_MIN;

    CodecWidget(int codecIndex, TarvoWidget *devicePanel);
    ~CodecWidget() override;

    // The colour and the default status text of a display state; equal
    // states change nothing, so callers write a detailed text after it.
    void setState(int state);
    // Back to the not-connected look; full also forgets the codec's name and
    // the call about to be dialled.
    void resetDisplay(bool full);
    // Recomputes state, texts, enabled controls and badges from the device.
    void updateDisplay();
    // Shows or hides the parts that only double codec mode uses.
    void setCodecMode(int codecMode);
    void setDeviceOptions(unsigned options);
    void setMetersStereo(bool stereo);
    void setAudioLevels(int txLeft, int rxLeft, int txRight, int rxRight);
    void setAudioLevels(int tx, int rx);
    void setCallInfo(const QString &name, const QString &number);
    void setAlgorithmText(const CodingParameters &coding);
    void fillNetworkCombo(const QStringList &networks);
    void selectNetwork(const QString &network);
    void fillCodingPresetCombo(const QList<CodingPreset> &presets);
    void showCoding(const CodingParameters &coding);

    bool hasNetwork(const QString &network) const;
    bool hasCodingPreset(const CodingParameters &coding) const;
    // Forgets the call to dial and redraws.
    void clearCallInfo();
    // Empties the free text as the operator would: marked as edited.
    void clearTextField() { clearTextEditClicked(); }
    // A text from the server or a file: never marked as the operator's edit.
    // A text too long to lay out quickly is shown cut, with a mark, and
    // read-only until it is replaced or emptied.
    void setTextFieldText(const QString &text);
    // The whole free text, also while the field shows it cut.
    QString textFieldText() const;
    bool isTextFieldCut() const { return !cutText.isEmpty(); }

    // The default status text of a display state.
    static QString statusText(int state);

    bool readOnly = false;
    bool neutralFrame = false;
    unsigned deviceOptions = 0;
    const int codecIndex;
    int displayState = CodecDisplayState::DisplayNotConnected;
    TarvoWidget *const devicePanel;

    QLabel *sipLabel;
    QLabel *secondSipLabel = nullptr;
    ElidedLabel *nameLabel;
    PanelComboBox *networkCombo;
    ElidedLabel *algorithmLabel;
    PanelComboBox *presetCombo;
    QLineEdit *statusLine;
    QPlainTextEdit *textField;
    QToolButton *directoryButton;
    QLineEdit *callerNameLine;
    QLineEdit *numberLine;
    QToolButton *callButton;
    AudioLevelWidget *txMeter;
    AudioLevelWidget *rxMeter;
    QFrame *middleBlock;
    QFrame *settingsBlock;
    QFrame *settingsGrid;
    QFrame *statusFrame;

    // The call to dial; only its first number is used.
    CallHistoryEntry callInfo;
    // Network grid, phone-book button, party lines, call button.
    QList<QWidget *> hideableFrames;

private slots:
    // The operator's actions (codecwidgetcontrols.cpp).
    void defaultNetworkChanged(int index);
    void codingPresetChanged(int index);
    void directoryButtonClicked();
    void callButtonClicked();
    void clearCallInfoClicked();
    void callNumberTextEdited(const QString &text);
    void callNumberEditingFinished();
    void textEditTextChanged();
    void clearTextEditClicked();

private:
    // The whole text while the field shows it cut; empty otherwise.
    QString cutText;
    // The call button offers to hang up; it is built offering to call.
    bool callButtonHangsUp = false;
    // The preset combo's open list was widened for presets.
    bool presetListWidened = false;

    void connectControls();
    void applyState(int state);
    // The settings block as tall as its lines need in the style the panel
    // is shown in, whether they are shown or not.
    void fitSettingsBlock();
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showCall(const TarvoWidget &device, const class TarvoAudioConnection &connection,
                  const CodecDisplay &view);
    void showIdle(const TarvoWidget &device, CodecDisplay::Facts facts);
    void colourBadges(const TarvoWidget &device);
    // The badge (a PanelStyle::Badge) of an account's registration.
    int badgeOf(const TarvoWidget &device, int account, const QString &network,
                const CodingParameters &coding) const;
    void showCallButton(bool hangUp);
};

#endif // TARVO_CLIENT_CODECWIDGET_H
