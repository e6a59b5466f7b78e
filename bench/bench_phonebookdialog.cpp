// The operator's phone-book dialog against the real server engine, which
// runs in its own process on loopback (tarvo-enginehost) with a phone book
// of 10,000 contacts and a history of 100 calls: the time from showing the
// contact list until its table is filled, and the same for the history
// page, wall clock, request and reply included. Widgets render offscreen.
#include "benchrun.h"
#include "benchsupport.h"
#include "callhistory.h"
#include "enginehostprocess.h"
#include "phonebook.h"
#include "phonebookwidget.h"
#include "selectcontactwidget.h"
#include "selecthistorywidget.h"
#include "tarvoclient.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// Also the row count that the contact benchmark waits for, so the stores and the fill test change
// together.
constexpr int contactCount = 10000;
// Serves as number of calls written, history limit, engine argument and expected row count; these
// four have to agree.
constexpr int callCount = 100;

bool writeStores(const QString &directory)
{
    PhoneBook book;
    book.fileName = directory + QStringLiteral("/TarvoManSvr.PhoneBook.xml");
    for (int i = 0; i < contactCount; ++i) {
        PhoneBookEntry entry;
        // Pads the number to five digits: 42 gives "Contact 00042 Studio".
        entry.setName(QStringLiteral("Contact %1 Studio").arg(i, 5, 10, QLatin1Char('0')));
        PhoneBookCallInfo isdn(NumberType::Isdn);
        isdn.setNumbers({QStringLiteral("+4930%1").arg(i), QStringLiteral("+4940%1").arg(i)});
        entry.setCallInfo(isdn);
        PhoneBookCallInfo aoip(NumberType::Aoip);
        aoip.setNumbers({QStringLiteral("sip:c%1@10.0.%2.%3").arg(i).arg(i / 256).arg(i % 256)});
        entry.setCallInfo(aoip);
        book.add(entry);
    }
    CallHistory history;
    history.fileName = directory + QStringLiteral("/TarvoManSvr.CallHistory.xml");
    history.setMaxEntries(callCount);
    for (int i = 0; i < callCount; ++i) {
        CallHistoryEntry entry;
        // Each call lies ten minutes before the previous one, so the entries are added newest
        // first; the last, at i = 99, is 16.5 hours old.
        entry.timestamp = QDateTime::currentDateTimeUtc().addSecs(-600 * i);
        entry.duration = 60 + i;
        entry.device = QStringLiteral("10.0.0.5");
        // Network and direction alternate with different periods, 2 and 3, so that all four
        // combinations occur: i = 3 is isdn.1 with direction 1, i = 4 is eth.0 with direction 0.
        entry.network = i % 2 ? QStringLiteral("isdn.1") : QStringLiteral("eth.0");
        entry.direction = i % 3 ? 0 : 1;
        entry.name = QStringLiteral("Contact %1 Studio").arg(i, 5, 10, QLatin1Char('0'));
        entry.setNumbers({QStringLiteral("+4930%1").arg(i)});
        entry.txCodec = CodingParameters::fromText(QStringLiteral("G722"));
        entry.rxCodec = CodingParameters::fromText(QStringLiteral("G722"));
        history.add(entry);
    }
    // If the phone book cannot be written, the history is not tried; the caller sees one result
    // for both.
    return book.write() && history.write();
}

// One engine, one link and one dialog for all runs.
struct Setup
{
    // Members are destroyed in reverse order: the dialog goes before the client it points to, then
    // the engine, and the directory last, after the process that was given its path. Keep this
    // order when adding members.
    QTemporaryDir dir;
    std::unique_ptr<EngineHostProcess> engine;
    TarvoClient client;
    std::unique_ptr<PhoneBookWidget> dialog;
    QString error;

    // A failing step puts its text in error and returns, which leaves dialog null. Users must
    // therefore check error before they touch dialog.
    Setup()
    {
        if (!writeStores(dir.path())) {
            error = QStringLiteral("stores not written");
            return;
        }
        // The stores must be on disk by now, since the engine is handed the directory they are in.
        engine = std::make_unique<EngineHostProcess>(QStringLiteral(TARVO_ENGINE_HOST), dir.path(),
                                                     callCount);
        if (!engine->start()) {
            error = QStringLiteral("engine did not start: ") + engine->errorText();
            return;
        }
        client.address = QStringLiteral("127.0.0.1");
        client.port = engine->port();
        client.connect();
        QElapsedTimer waited;
        waited.start();
        // The connection can only make progress while events are processed. The ten-second limit
        // is tested between the calls.
        while (client.state() != RpcConnection::ConnectedState && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // The loop also ends on timeout, so the state decides which of the two happened.
        if (client.state() != RpcConnection::ConnectedState) {
            error = QStringLiteral("not connected");
            return;
        }
        dialog = std::make_unique<PhoneBookWidget>(&client);
        dialog->resize(350, 418);
        dialog->show();
    }

    // Shows the page and runs the event loop until filled returns true.
    bool measure(benchmark::State &state, int page, const std::function<bool()> &filled)
    {
        for (auto _ : state) {
            // Leaves the measured page first, so that each iteration times a change of page and
            // not a call for the page already shown.
            dialog->setPage(PhoneBookWidget::DialPage, QString());
            // Handles events pending from that change before the timer starts, which keeps them
            // out of the result.
            QCoreApplication::processEvents();
            QElapsedTimer timer;
            timer.start();
            dialog->setPage(page, QString());
            while (!filled() && timer.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            // Tells a filled page from a timeout. On false no time is recorded, and the caller has
            // to report the error.
            if (!filled())
                return false;
            // Manual timing expects seconds: 12,500,000 ns become 0.0125 and appear as 12.5 ms.
            state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        }
        return true;
    }
};

// Points to a local of main and is valid only while the benchmarks run.
Setup *setup = nullptr;

void BM_ContactListFilled(benchmark::State &state)
{
    if (!setup->error.isEmpty()) {
        state.SkipWithError(qPrintable(setup->error));
        return;
    }
    QTableWidget *table = setup->dialog->contactListPage->table;
    if (!setup->measure(state, PhoneBookWidget::ManageContactsPage, [table] {
            // The row count alone is not enough, because a table can have its rows before their
            // cells; the item in the last row must exist too.
            return table->rowCount() == contactCount && table->item(contactCount - 1, 0);
        })) {
        state.SkipWithError("the list was not filled");
    }
}
// Manual time takes the value set in measure, which excludes the switch back to the dial page.
BENCHMARK(BM_ContactListFilled)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_HistoryFilled(benchmark::State &state)
{
    if (!setup->error.isEmpty()) {
        state.SkipWithError(qPrintable(setup->error));
        return;
    }
    SelectHistoryWidget *page = setup->dialog->historyPage;
    if (!setup->measure(state, PhoneBookWidget::HistoryPage,
                        [page] { return page->model->rowCount() == callCount; })) {
        state.SkipWithError("the history was not filled");
    }
}
BENCHMARK(BM_HistoryFilled)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The platform is chosen when QApplication is constructed, so this has to come first. A value
    // set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(BenchSupport::dropMessages);
    // Builds widgets and processes events, so it needs the application object; declared after it,
    // it is also destroyed before it.
    Setup shared;
    setup = &shared;
    const int status = BenchSupport::runBenchmarks(argc, argv);
    setup = nullptr;
    return status;
}
