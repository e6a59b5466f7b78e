// The window's files: its settings, and the persistence of the panels'
// free texts (pushed to the server, or kept in a file of its own).
#include "tarvomanclt.h"

#include "codecwidget.h"
#include "phonebookdialoggeometry.h"
#include "screenfit.h"
#include "tarvowidget.h"
#include "textfieldfile.h"
#include "windowsettingsfile.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>

QString TarvoManClt::settingsPath() const
{
    return directory + QLatin1String("/TarvoManClt.Settings.xml");
}

bool TarvoManClt::readSettings(const QString &path)
{
    WindowSettingsFile file;
    const WindowSettingsFile::Found found = file.read(path);
    if (found.size) {
        // A file written on a larger screen, or edited by hand, never puts
        // the window beyond the screens there are now.
        const QPoint wantedAt = found.position ? QPoint(file.mainWindow.x, file.mainWindow.y) : pos();
        // The window opens no smaller than its minimum, so that is the width
        // that must fit.
        const QSize wantedSize =
            QSize(file.mainWindow.width, file.mainWindow.height).expandedTo(minimumSizeHint());
        const QRect place = ScreenFit::fitted(QRect(wantedAt, wantedSize));
        resize(place.size());
        if (found.position)
            move(place.topLeft());
        if (found.state)
            setWindowState(Qt::WindowStates(file.mainWindow.state));
    }
    PhoneBookDialogGeometry &geometry = PhoneBookDialogGeometry::shared();
    if (found.dialogSize) {
        const QSize size = ScreenFit::fitted(QRect(QPoint(), QSize(file.phoneBookDialog.width,
                                                                   file.phoneBookDialog.height)))
                               .size();
        geometry.setWidth(size.width());
        geometry.setHeight(size.height());
        if (found.nameColWidth)
            geometry.nameColWidth = qMin(file.phoneBookDialog.nameColWidth, geometry.width);
    }
    return found.size;
}

bool TarvoManClt::writeSettings(const QString &path)
{
    WindowSettingsFile file;
    file.mainWindow.state = int(windowState());
    file.mainWindow.x = pos().x();
    file.mainWindow.y = pos().y();
    file.mainWindow.width = width();
    file.mainWindow.height = height();
    const PhoneBookDialogGeometry &geometry = PhoneBookDialogGeometry::shared();
    file.phoneBookDialog.width = geometry.width;
    file.phoneBookDialog.height = geometry.height;
    file.phoneBookDialog.nameColWidth = geometry.nameColWidth;
    return file.write(path);
}

void TarvoManClt::setupTextFields(const QString &configPath)
{
    const QString &mode = defaultOptions.textPersistence;
    if (mode == QLatin1String("server")) {
        timer2->start(rpcDefaultTimeout * 1000);
    } else if (mode == QLatin1String("local")) {
        textFieldsPath = TextFieldFile::pathFor(configPath, textFieldsDirectory);
        if (QFileInfo::exists(textFieldsPath))
            readTextFields(textFieldsPath);
        timer2->start(rpcDefaultTimeout * 2000);
    }
}

void TarvoManClt::timer2Event()
{
    saveTextFields(defaultOptions.textPersistence);
}

void TarvoManClt::saveTextFields(const QString &mode)
{
    if (mode != defaultOptions.textPersistence)
        return;
    if (mode == QLatin1String("server")) {
        for (TarvoWidget *panel : std::as_const(devices)) {
            const int changes = panel->takeTextFieldChanges();
            // A push that cannot go out now keeps its mark for the next tick.
            if ((changes & 0x1) && !panel->sendTextField1())
                panel->textFieldChanges |= 0x1;
            if ((changes & 0x2) && !panel->sendTextField2())
                panel->textFieldChanges |= 0x2;
        }
    } else if (mode == QLatin1String("local")) {
        if (textFieldsPath.isEmpty())
            return;
        QMap<TarvoWidget *, int> taken;
        for (TarvoWidget *panel : std::as_const(devices)) {
            const int changes = panel->takeTextFieldChanges();
            if (changes)
                taken.insert(panel, changes);
        }
        if (taken.isEmpty() || writeTextFields(textFieldsPath))
            return;
        // Tried again at the next tick: no edit is lost to a full disk.
        for (auto entry = taken.cbegin(); entry != taken.cend(); ++entry)
            entry.key()->textFieldChanges |= entry.value();
    }
}

void TarvoManClt::saveForExit()
{
    // A signal or the session's end while the pushes are awaited finds the
    // save under way.
    if (savingForExit)
        return;
    savingForExit = true;
    saveTextFields(QStringLiteral("local"));
    // The operator's last edits go out before the link closes, and are
    // answered: a link closed under them would lose them. Bounded, so that
    // a server that does not answer cannot hold the exit.
    saveTextFields(QStringLiteral("server"));
    const auto pushesPending = [this] {
        for (const TarvoWidget *panel : std::as_const(devices)) {
            if (panel->textPushPending)
                return true;
        }
        return false;
    };
    if (pushesPending()) {
        const QDeadlineTimer deadline(exitPushWaitMs);
        QEventLoop answers;
        QTimer check;
        check.setInterval(10);
        connect(&check, &QTimer::timeout, &answers, [&] {
            if (!pushesPending() || deadline.hasExpired())
                answers.quit();
        });
        check.start();
        answers.exec(QEventLoop::ExcludeUserInputEvents);
    }
    writeSettings(settingsPath());
    savingForExit = false;
}

void TarvoManClt::readTextFields(const QString &path)
{
    const QMap<unsigned, TextFieldFile::Read> entries = textFieldFile.load(path);
    for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry) {
        if (TarvoWidget *panel = devices.value(entry.key()))
            showSavedTexts(panel, entry.value());
        else if (unbuiltPanels.contains(entry.key()))
            textsForUnbuiltPanels.insert(entry.key(), entry.value());
    }
}

void TarvoManClt::showSavedTexts(TarvoWidget *panel, const TextFieldFile::Read &texts)
{
    if (texts.has1)
        panel->codecWidget1->setTextFieldText(texts.texts.codec1);
    if (texts.has2)
        panel->codecWidget2->setTextFieldText(texts.texts.codec2);
}

bool TarvoManClt::writeTextFields(const QString &path)
{
    TextFieldFile::DeviceTexts texts;
    // A panel not yet built keeps what the file had for it.
    for (auto entry = textsForUnbuiltPanels.cbegin(); entry != textsForUnbuiltPanels.cend(); ++entry)
        texts.insert(entry.key(), entry.value().texts);
    for (auto panel = devices.cbegin(); panel != devices.cend(); ++panel) {
        texts.insert(panel.key(), {panel.value()->codecWidget1->textFieldText(),
                                   panel.value()->codecWidget2->textFieldText()});
    }
    const bool written = textFieldFile.save(path, texts);
    showTextFieldsStatus(path, written);
    return written;
}

void TarvoManClt::showTextFieldsStatus(const QString &path, bool written)
{
    if (written) {
        if (textFieldsStatus)
            textFieldsStatus->hide();
        return;
    }
    // Beside the link's status, not over it: both matter at once.
    if (!textFieldsStatus) {
        textFieldsStatus = new QLabel(tr("Text fields cannot be saved"), this);
        textFieldsStatus->setObjectName(QStringLiteral("textFieldsStatus"));
        textFieldsStatus->setTextFormat(Qt::PlainText);
        statusBar()->addPermanentWidget(textFieldsStatus);
    }
    textFieldsStatus->setToolTip(path);
    textFieldsStatus->show();
}
