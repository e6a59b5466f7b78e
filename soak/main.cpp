// The soak of the server program: hours (or a minute) of a live fleet with
// churn and faults, then the checks that nothing was lost or left wrong.
#include "rpcopenfilelimit.h"
#include "soakrun.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

// Exit codes: 0 when the run passed, 1 when it did not, 2 when the settings were refused before
// anything started.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The codecs' and links' own log lines would drown the report.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Soak of TarvoManSvr under churn and faults"));
    parser.addHelpOption();
    const QCommandLineOption program(QStringLiteral("server"), QStringLiteral("TarvoManSvr to run"),
                                     QStringLiteral("path"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("run time"),
                                     QStringLiteral("n"), QStringLiteral("60"));
    const QCommandLineOption codecs(QStringLiteral("codecs"), QStringLiteral("simulated codecs"),
                                    QStringLiteral("n"), QStringLiteral("30"));
    const QCommandLineOption operators(QStringLiteral("operators"),
                                       QStringLiteral("operator links"), QStringLiteral("n"),
                                       QStringLiteral("10"));
    const QCommandLineOption rate(QStringLiteral("calls-per-second"),
                                  QStringLiteral("calls placed per second (default: codecs / 5)"),
                                  QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("random seed"),
                                  QStringLiteral("n"), QStringLiteral("21"));
    parser.addOptions({program, seconds, codecs, operators, rate, seed});
    // Ends the program itself on --help or an unknown option, so the code below sees only options
    // that parsed.
    parser.process(app);

    SoakRun::Settings settings;
    settings.program = parser.value(program);
    // toInt() gives 0 for text that is no number, so "--seconds abc" becomes 0 and is caught by
    // the range check below. The same goes for the codecs and operators.
    settings.seconds = parser.value(seconds).toInt();
    settings.codecs = parser.value(codecs).toInt();
    settings.operators = parser.value(operators).toInt();
    settings.callsPerSecond = parser.value(rate).toInt();
    // Zero stands for "derive it": 30 codecs give 6 calls per second, and 3 codecs give 3 / 5 = 0,
    // which is raised to 1. An unreadable rate also ends up here, while a negative one stays and
    // is refused below.
    if (settings.callsPerSecond == 0)
        settings.callsPerSecond = std::max(1, settings.codecs / 5);
    // The seed has no range check; text that is no number runs with seed 0.
    settings.seed = parser.value(seed).toUInt();
    if (settings.program.isEmpty() || settings.seconds < 10 || settings.codecs < 1
        || settings.operators < 3 || settings.callsPerSecond < 1) {
        // Written straight to stderr, because the handler installed above discards all Qt
        // messages.
        std::fprintf(stderr, "usage: tarvo-soak --server PATH [--seconds N>=10] [--codecs N>=1] "
                             "[--operators N>=3] [--calls-per-second N>=1] [--seed N]\n");
        return 2;
    }
    // Every codec holds a listener and a link in this process.
    rpcRaiseOpenFileLimit();
    // Built after the limit is raised, so that the sockets the run opens fall under the new limit.
    SoakRun run(settings);
    return run.run() ? 0 : 1;
}
