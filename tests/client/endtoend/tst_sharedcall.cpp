#include "callhistory.h"
#include "codecactions.h"
#include "codecwidget.h"
#include "endtoendfixture.h"
#include "modalanswer.h"
#include "rebootwidget.h"
#include "tarvomanclt.h"
#include "tarvowidget.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Generous: the sanitizer build and a loaded machine are slow.
constexpr int readyTimeoutMs = 20000;
constexpr int eventTimeoutMs = 10000;
// The engine links to a codec again 10 s after the link went.
constexpr int restartTimeoutMs = 40000;

const QString idleText = QStringLiteral("No dialing number is currently entered");

} // namespace

// Two operators on one codec through the real server engine: one dials,
// both follow the call, the other hangs it up, and the server keeps one
// record of it; a restart from one brings both back to a ready panel.
class TestSharedCall : public QObject
{
    Q_OBJECT

private slots:
    void dialHereHangUpThere();
    void windowOpenedDuringCall();
    void restartFromOneClient_data();
    void restartFromOneClient();

private:
    // The engine, the codec and two windows whose panels are ready.
    static bool twoReadyWindows(EndToEndFixture &fixture);
};

bool TestSharedCall::twoReadyWindows(EndToEndFixture &fixture)
{
    if (!fixture.start() || !fixture.addWindow() || !fixture.addWindow()) {
        qWarning("%s", qPrintable(fixture.failure));
        return false;
    }
    return QTest::qWaitFor([&] { return fixture.isReady(0) && fixture.isReady(1); }, readyTimeoutMs);
}

void TestSharedCall::dialHereHangUpThere()
{
    EndToEndFixture fixture;
    QVERIFY(twoReadyWindows(fixture));
    CodecWidget *dialling = fixture.codecPanel(0);
    CodecWidget *other = fixture.codecPanel(1);

    // Window 0: the number typed into the panel, then its call button.
    QVERIFY(!dialling->numberLine->isReadOnly());
    QVERIFY(!dialling->callButton->isEnabled());
    QTest::keyClicks(dialling->numberLine, QStringLiteral("0301234"));
    QCOMPARE(dialling->statusLine->text(), QStringLiteral("Ready"));
    QVERIFY(dialling->callButton->isEnabled());
    QCOMPARE(other->statusLine->text(), idleText);
    QTest::mouseClick(dialling->callButton, Qt::LeftButton);

    QTRY_COMPARE_WITH_TIMEOUT(fixture.codecRequests(SimulatedCodec::Connect).size(), 1, eventTimeoutMs);
    const QByteArray con = fixture.codecRequests(SimulatedCodec::Connect).first();
    QVERIFY2(con.contains("remote_addr:0301234;"), con.constData());
    QCOMPARE(fixture.codec.actions()->calls().size(), std::size_t(1));
    const int callId = fixture.codec.actions()->calls().begin()->first;

    // Both operators see the call come up and its audio in sync.
    for (CodecWidget *panel : {dialling, other}) {
        QTRY_COMPARE_WITH_TIMEOUT(panel->statusLine->text(), QStringLiteral("Call established (synchronized)"),
                                  eventTimeoutMs);
        QCOMPARE(panel->displayState, int(CodecDisplayState::DisplayCallEstablished));
        QCOMPARE(panel->numberLine->text(), QStringLiteral("0301234"));
        QCOMPARE(panel->callButton->accessibleName(), QStringLiteral("Hang up"));
        QVERIFY(panel->callButton->isEnabled());
        QVERIFY(panel->devicePanel->findConnection(callId));
    }

    // What the operator who dialled sees.
    TarvoManClt *window = fixture.window(0);
    window->resize(760, 420);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QImage picture = window->grab().toImage();
    QVERIFY(!picture.isNull());
    QVERIFY(picture.save(QStringLiteral(TARVO_SCREENSHOT_DIR "/endtoend-call.png")));

    // Window 1 hangs up, after saying yes.
    {
        QString question;
        ModalAnswer yes([&question](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box) {
                modal->close();
                return;
            }
            question = box->text();
            box->button(QMessageBox::Yes)->click();
        });
        QTest::mouseClick(other->callButton, Qt::LeftButton);
        QVERIFY(yes.answered());
        QCOMPARE(question, QStringLiteral("Are you sure you want to hang up?"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(fixture.codecRequests(SimulatedCodec::Disconnect).size(), 1, eventTimeoutMs);
    QVERIFY(fixture.codecRequests(SimulatedCodec::Disconnect).first().contains(
        "id:" + QByteArray::number(callId) + ";"));

    // Both panels show the release; the one who dialled keeps the number
    // for another call.
    QTRY_COMPARE_WITH_TIMEOUT(other->statusLine->text(), idleText, eventTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(dialling->statusLine->text(), QStringLiteral("Ready"), eventTimeoutMs);
    for (CodecWidget *panel : {dialling, other}) {
        QVERIFY(panel->devicePanel->connections.isEmpty());
        QCOMPARE(panel->callButton->accessibleName(), QStringLiteral("Call"));
    }
    QCOMPARE(other->numberLine->text(), QString());
    QCOMPARE(dialling->numberLine->text(), QStringLiteral("0301234"));
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(fixture.sounds(i).count(fixture.incomingSound), 0);
        QCOMPARE(fixture.sounds(i).count(fixture.hangupSound), 1);
    }

    // One record of the call, whoever saw it.
    QTRY_COMPARE_WITH_TIMEOUT(fixture.history().entries.size(), 1, eventTimeoutMs);
    const CallHistoryEntry entry = fixture.history().entries.first();
    QCOMPARE(entry.direction, int(CallDirection::Outgoing));
    QCOMPARE(entry.numbers, QStringList{QStringLiteral("0301234")});
    QCOMPARE(entry.network, QStringLiteral("eth.1"));
    QCOMPARE(fixture.codecRequests(SimulatedCodec::Connect).size(), 1);
}

void TestSharedCall::windowOpenedDuringCall()
{
    EndToEndFixture fixture;
    QVERIFY2(fixture.start() && fixture.addWindow(), qPrintable(fixture.failure));
    QTRY_VERIFY_WITH_TIMEOUT(fixture.isReady(0), readyTimeoutMs);
    QVERIFY(fixture.codec.sendSignal("EVENT;comm_link:audio;event_type:0600-call received;id:31;"
                                     "network:eth.1;"));
    QVERIFY(fixture.codec.sendSignal("EVENT;codec_rx:G722;codec_tx:G722;comm_direction:incoming;"
                                     "comm_link:audio;event_type:1000-call active;id:31;"
                                     "network:eth.1;remote_addr:0301234;"));
    QVERIFY(fixture.codec.sendSignal(
        "EVENT;comm_link:audio;event_type:dsp_status;id:31;network:eth.1;state:sync;"));
    const QString established = QStringLiteral("Call established (synchronized)");
    QTRY_COMPARE_WITH_TIMEOUT(fixture.codecPanel(0)->statusLine->text(), established, eventTimeoutMs);

    // A second operator starts the client: the server tells it of the call.
    QVERIFY2(fixture.addWindow(), qPrintable(fixture.failure));
    CodecWidget *late = fixture.codecPanel(1);
    QTRY_COMPARE_WITH_TIMEOUT(late->statusLine->text(), established, readyTimeoutMs);
    QCOMPARE(fixture.panel(1)->panelState, int(PanelState::PanelReady));
    QCOMPARE(late->displayState, int(CodecDisplayState::DisplayCallEstablished));
    QCOMPARE(late->numberLine->text(), QStringLiteral("0301234"));
    QCOMPARE(late->callerNameLine->text(), QStringLiteral("Unknown"));
    QVERIFY(fixture.panel(1)->findConnection(31));

    QVERIFY(fixture.codec.sendSignal("EVENT;event_type:1900-call released;id:31;network:eth.1;"));
    for (int i = 0; i < 2; ++i) {
        QTRY_VERIFY_WITH_TIMEOUT(fixture.isReady(i), eventTimeoutMs);
        QCOMPARE(fixture.sounds(i).count(fixture.hangupSound), 1);
    }
    QTRY_COMPARE_WITH_TIMEOUT(fixture.history().entries.size(), 1, eventTimeoutMs);
}

void TestSharedCall::restartFromOneClient_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("error");

    QTest::newRow("right password") << EndToEndFixture::restartPassword << QString();
    QTest::newRow("wrong password") << QStringLiteral("on-air") << QStringLiteral("Wrong password");
}

void TestSharedCall::restartFromOneClient()
{
    QFETCH(QString, password);
    QFETCH(QString, error);
    EndToEndFixture fixture;
    QVERIFY(twoReadyWindows(fixture));
    TarvoWidget *restarting = fixture.panel(0);
    QVERIFY(restarting->restartButton->isEnabled());

    QString question;
    QString shownError;
    ModalAnswer script([&](QWidget *modal) {
        if (auto *dialog = qobject_cast<RebootWidget *>(modal)) {
            QTest::keyClicks(dialog->passwordEdit, password);
            dialog->okButton->click();
            return;
        }
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box) {
            modal->close();
            return;
        }
        if (box->icon() == QMessageBox::Question) {
            question = box->text();
            box->button(QMessageBox::Yes)->click();
            return;
        }
        shownError = box->text();
        box->button(QMessageBox::Ok)->click();
    }, ModalAnswer::EveryModal);
    // Runs the dialog, and the error box when there is one.
    QTest::mouseClick(restarting->restartButton, Qt::LeftButton);
    QCOMPARE(question, QStringLiteral("Are you sure you want to restart this device?"));
    QCOMPARE(shownError, error);
    if (!error.isEmpty()) {
        // Refused by the server: the codec never heard of it.
        QVERIFY(fixture.codecRequests(SimulatedCodec::Reboot).isEmpty());
        QVERIFY(fixture.isReady(0) && fixture.isReady(1));
        return;
    }

    // The codec is told to reboot, without the password.
    QTRY_COMPARE_WITH_TIMEOUT(fixture.codecRequests(SimulatedCodec::Reboot).size(), 1, eventTimeoutMs);
    QVERIFY(!fixture.codecRequests(SimulatedCodec::Reboot).first().contains("on-air"));

    // Both panels lose the device, then find it again.
    for (int i = 0; i < 2; ++i)
        QTRY_VERIFY_WITH_TIMEOUT(fixture.panel(i)->panelState != PanelState::PanelReady, eventTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(fixture.isReady(0) && fixture.isReady(1), restartTimeoutMs);
    QCOMPARE(fixture.codecRequests(SimulatedCodec::Reboot).size(), 1);
}

QTEST_MAIN(TestSharedCall)
#include "tst_sharedcall.moc"
