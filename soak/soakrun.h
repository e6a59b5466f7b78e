#ifndef TARVO_SOAKRUN_H
#define TARVO_SOAKRUN_H

#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

class SimulatedCodec;
class SoakOperator;
class SoakServer;

// One soak of the real server: simulated codecs and operator links in this
// process, the server program in its own, and the churn and faults of a
// working day, followed by the checks that nothing was lost or left wrong.
class SoakRun : public QObject
{
    Q_OBJECT

public:
    struct Settings
    {
        QString program;
        int seconds = 60;
        int codecs = 30;
        int operators = 10;
        int callsPerSecond = 20;
        int contacts = 600;
        unsigned seed = 21;
    };

    explicit SoakRun(const Settings &settings);
    ~SoakRun() override;

    // Runs to the end and prints the report; true when every check passed.
    bool run();

private:
    struct Call
    {
        int device;
        std::string number;
        int id = -1;
        // False for a call the codec holds although its dial failed: it is
        // hung up, but not expected in the history.
        bool answered = true;
    };
    enum Fault : int { CloseLink, Silence, Malformed, Restart, FaultKinds };

    bool setUp();
    void tick();
    void placeCalls(int count);
    void hangUp(const Call &call);
    void injectFault();
    void churnOperators();
    void editPhoneBook();
    void floodNonReader();
    bool restartServer();
    // Waits for calls, edits and requests to end; false, after saying what
    // is still in flight, when they have not by the time-out.
    bool quiesce(const QString &when, int timeoutMs);
    QString inFlight() const;
    void sweepCalls();
    bool converged() const { return divergence().isEmpty(); }
    // The first difference between an operator's view and the fleet; empty when none.
    QString divergence() const;
    void finish();
    void check(const QString &name, bool passed, const QString &figure);
    bool waitFor(const std::function<bool()> &condition, int timeoutMs);
    int idleDevice();
    SoakOperator &operatorFor(int device);

    Settings settings;
    std::mt19937 random;
    std::unique_ptr<SoakServer> server;
    std::vector<std::unique_ptr<SimulatedCodec>> codecs;
    std::vector<quint16> codecPorts;
    std::vector<std::unique_ptr<SoakOperator>> operators;

    // Devices busy with a call or a fault; calls by number.
    std::set<int> busy;
    std::map<std::string, Call> liveCalls;
    std::vector<Call> releasedCalls;
    int callSequence = 0;
    int dialFailures = 0;
    int hangupFailures = 0;
    // Hang-ups refused because the codec held the call no longer: an earlier
    // attempt ended it, but its answer was lost.
    int releasedUnanswered = 0;
    // Numbers whose dial is unanswered yet; calls the codecs hold with
    // other numbers the soak does not know of are hung up by sweepCalls.
    std::set<std::string> dialling;
    int strayCallsEnded = 0;
    int faults[FaultKinds] = {};
    int operatorsCycled = 0;
    int longAnswersAbandoned = 0;

    // The phone book as the accepted edits left it, and names being edited.
    std::map<QString, QString> contacts;
    std::set<QString> editing;
    int contactSequence = 0;
    int edits[4] = {}; // adds, renames, deletes accepted; refused
    int raceAdds = 0;
    int raceWinnersWrong = 0;

    int nonReaderFd = -1;
    int nonReaderRequests = 0;
    int floodSets = 0;
    int floodInFlight = 0;
    qint64 nonReaderPeakKiB = 0;
    bool nonReaderDropped = false;

    bool pausing = false;
    bool restarted = false;
    bool restartClean = false;
    QStringList restartProblem;
    qint64 baseKiB = 0;
    int baseFds = 0;
    qint64 baseMs = 0;
    qint64 startKiB = 0;
    int startFds = 0;
    qint64 elapsedMs = 0;
    qint64 lastProgressMs = 0;
    qint64 ticks = 0;
    std::unique_ptr<class QElapsedTimer> clock;

    QStringList results;
    bool allPassed = true;
};

#endif // TARVO_SOAKRUN_H
