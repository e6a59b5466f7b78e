// tarvo-codecsim: plays one or many simulated codecs on 127.0.0.1, for
// demonstrations and benchmarks of the server.

#include "codecprofile.h"
#include "rpcopenfilelimit.h"
#include "simulatedcodec.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <cstdio>
#include <vector>

#ifdef Q_OS_UNIX
#include <csignal>
#include <unistd.h>
#endif

namespace {

// Returns the exit code along with printing, so that main() can end with "return fail(...)".
// runCommand() ignores the result: there a mistake costs one message and the codecs run on.
int fail(const QString &text)
{
    std::fprintf(stderr, "tarvo-codecsim: %s\n", qPrintable(text));
    return 1;
}

// One command line typed while the codecs run (see the help text). <which>
// is a codec number from 1 or "all".
void runCommand(const QByteArray &line, const std::vector<SimulatedCodec *> &codecs)
{
    // Words are separated by blanks; the signal text is the rest of the
    // line after the second word, as typed.
    const QByteArray trimmed = line.trimmed();
    // The position is shared with nextWord, which moves it past each word. For "signal 2 EVENT x"
    // it stands at 6 after the command and at 8 after the number, which leaves "EVENT x" as the
    // rest once trimmed. At the end of the line nextWord returns an empty word.
    qsizetype position = 0;
    const auto nextWord = [&trimmed, &position]() {
        while (position < trimmed.size() && trimmed.at(position) == ' ')
            ++position;
        const qsizetype start = position;
        while (position < trimmed.size() && trimmed.at(position) != ' ')
            ++position;
        return trimmed.mid(start, position - start);
    };
    const QByteArray command = nextWord();
    if (command.isEmpty())
        return;
    const QByteArray which = nextWord();
    const QByteArray rest = trimmed.mid(position).trimmed();

    std::vector<SimulatedCodec *> chosen;
    if (which == "all") {
        chosen = codecs;
    } else {
        bool ok = false;
        // Numbers count from 1 as in the start-up listing, so "2" picks codecs[1]. The lower bound
        // is tested before the cast to an unsigned size, where a negative number would turn into a
        // huge one.
        const int number = which.toInt(&ok);
        if (!ok || number < 1 || std::size_t(number) > codecs.size()) {
            fail(QStringLiteral("no codec %1").arg(QString::fromLatin1(which)));
            return;
        }
        chosen.push_back(codecs[std::size_t(number) - 1]);
    }

    for (SimulatedCodec *codec : chosen) {
        if (command == "signal") {
            // Nothing is sent when the codec has no link or the text does not parse as a command
            // message. With "all" the loop goes on to the other codecs after such a failure.
            if (!codec->sendSignal(std::string_view(rest.constData(), std::size_t(rest.size()))))
                fail(QStringLiteral("codec on port %1 sent nothing").arg(codec->port()));
        } else if (command == "close") {
            codec->closeLink();
        } else if (command == "silent" && (rest == "on" || rest == "off")) {
            // This sets the reaction for all kinds of request at once, so "off" returns each kind
            // to a normal answer, whatever it was set to before.
            codec->setReaction(SimulatedCodec::AllRequests,
                               rest == "on" ? SimulatedCodec::Ignore : SimulatedCodec::Answer);
        } else if (command == "delay" && rest.toInt() >= 0) {
            codec->setReplyDelay(rest.toInt());
        } else if (command == "registration"
                   && CodecProfile::registrationNames().contains(QString::fromLatin1(rest))) {
            // The name is turned into its state and operator on a copy of the profile. The codec
            // itself is changed through setMobileRegistration(), which also reports the change to
            // a subscribed server; writing to the profile alone would send nothing.
            CodecProfile changed = codec->profile();
            changed.setRegistration(QString::fromLatin1(rest));
            codec->setMobileRegistration(changed.mobileRegistration, changed.mobileOperator);
        } else {
            fail(QStringLiteral("unknown command: %1").arg(QString::fromLatin1(trimmed)));
            // The command is the same for each chosen codec, so going on would print the same
            // message again for a whole fleet.
            return;
        }
    }
}

} // namespace

// Checks the options first, then creates and opens the codecs one by one, prints where they listen
// and enters the event loop. Any bad option or port that cannot be opened ends the program with
// exit code 1. Commands typed on standard input are served from the same event loop, so they never
// run at the same time as a codec's own handlers.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvo-codecsim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Plays simulated codecs, each on its own TCP port of 127.0.0.1.\n"
        "Commands on standard input, one a line; <which> is a codec number from 1 or all:\n"
        "  signal <which> <EVENT or INFO text>   send a signal on the control link\n"
        "  close <which>                          drop the control link\n"
        "  silent <which> on|off                  stop or resume answering\n"
        "  delay <which> <ms>                     answer that much later\n"
        "  registration <which> registered|unregistered|pin\n"
        "                                         change the mobile registration"));
    parser.addHelpOption();
    const QCommandLineOption countOption(QStringLiteral("count"),
                                         QStringLiteral("Number of codecs (default 1)."),
                                         QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption portOption(
        QStringLiteral("first-port"),
        QStringLiteral("Port of the first codec; the others follow one by one. 0 takes any free "
                       "ports (default 7001)."),
        QStringLiteral("P"), QStringLiteral("7001"));
    const QCommandLineOption profileOption(
        QStringLiteral("profile"),
        QStringLiteral("Codec profile: %1 (default single).")
            .arg(CodecProfile::names().join(QStringLiteral(", "))),
        QStringLiteral("NAME"), QStringLiteral("single"));
    const QCommandLineOption delayOption(QStringLiteral("delay"),
                                         QStringLiteral("Answer every request MS later."),
                                         QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption levelsOption(
        QStringLiteral("audio-levels"),
        QStringLiteral("Send audio-level datagrams once the server subscribed to them: levels "
                       "that move as programme audio does, each codec its own."));
    const QCommandLineOption fixedLevelsOption(
        QStringLiteral("fixed-levels"),
        QStringLiteral("With --audio-levels, send the same levels in every datagram (-10, -11, "
                       "-20, -21), as benchmarks need."));
    const QCommandLineOption registrationOption(
        QStringLiteral("mobile-registration"),
        QStringLiteral("Registration of the mobile networks: %1 (default registered).")
            .arg(CodecProfile::registrationNames().join(QStringLiteral(", "))),
        QStringLiteral("STATE"), QStringLiteral("registered"));
    const QCommandLineOption verboseOption(
        QStringLiteral("verbose"), QStringLiteral("Print every link change and request."));
    parser.addOptions({countOption, portOption, profileOption, delayOption, levelsOption,
                       fixedLevelsOption, registrationOption, verboseOption});
    // Handles --help and unknown options by itself and ends the program there, so the code below
    // sees only options declared above.
    parser.process(app);

    bool ok = false;
    const int count = parser.value(countOption).toInt(&ok);
    if (!ok || count < 1)
        return fail(QStringLiteral("--count needs a number of 1 or more"));
    const int firstPort = parser.value(portOption).toInt(&ok);
    // The last port is first-port + count - 1 and must fit in 16 bits: 65535 works with one codec,
    // but two would need 65536. With 0 the system chooses each port and there is no range to
    // check.
    if (!ok || firstPort < 0 || (firstPort > 0 && firstPort + count - 1 > 65535))
        return fail(QStringLiteral("--first-port leaves no room for %1 codecs").arg(count));
    CodecProfile profile = CodecProfile::named(parser.value(profileOption), &ok);
    if (!ok)
        return fail(QStringLiteral("unknown profile %1").arg(parser.value(profileOption)));
    // Applied after the profile is chosen, and also when the option is absent: its default
    // "registered" then sets the home network and its operator.
    if (!profile.setRegistration(parser.value(registrationOption)))
        return fail(QStringLiteral("unknown mobile registration %1")
                        .arg(parser.value(registrationOption)));
    const int delay = parser.value(delayOption).toInt(&ok);
    if (!ok || delay < 0)
        return fail(QStringLiteral("--delay needs a number of milliseconds"));
    const bool verbose = parser.isSet(verboseOption);

    // The links' own log is written for the programs: its traffic lines, and
    // its error lines for every link a server closes, would drown the output
    // of a fleet. --verbose keeps the error lines.
    QLoggingCategory::setFilterRules(verbose ? QStringLiteral("default.debug=false")
                                             : QStringLiteral("default.debug=false\n"
                                                              "default.warning=false\n"
                                                              "default.critical=false"));
    // A thousand codecs take a listener and a link each.
    rpcRaiseOpenFileLimit();

    std::vector<SimulatedCodec *> codecs;
    codecs.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        // The application object owns the codecs, so an early return below also closes those
        // already listening. The vector holds plain pointers for looking them up by number.
        auto *codec = new SimulatedCodec(profile, &app);
        codec->setReplyDelay(delay);
        codec->setSendingAudioLevels(parser.isSet(levelsOption));
        // The seed follows the codec's place, which gives each its own levels and the same ones on
        // the next run: from port 7001 the first two codecs get 7002 and 7003. Without this call
        // the codec sends its fixed levels.
        if (!parser.isSet(fixedLevelsOption))
            codec->setProgrammeLevels(quint32(firstPort + i + 1));
        // Polls every ten seconds would fill the record of a long run.
        codec->setRecordingRequests(false);
        const quint16 port = firstPort > 0 ? quint16(firstPort + i) : 0;
        if (!codec->listen(port))
            return fail(QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port));
        if (verbose) {
            // Read after listen() has succeeded, because with port 0 the real number is known only
            // then. The handlers below keep a copy of it to label their lines.
            const quint16 shown = codec->port();
            QObject::connect(codec, &SimulatedCodec::linkEstablished, codec, [shown]() {
                std::printf("%u linked\n", unsigned(shown));
                // Standard output is buffered in blocks when it goes to a pipe or file; without
                // the flush a reader there would see the lines much later.
                std::fflush(stdout);
            });
            QObject::connect(codec, &SimulatedCodec::linkLost, codec, [shown]() {
                std::printf("%u link lost\n", unsigned(shown));
                std::fflush(stdout);
            });
            QObject::connect(codec, &SimulatedCodec::requestReceived, codec,
                             [shown](SimulatedCodec::Request, const QByteArray &text) {
                                 std::printf("%u <- %s\n", unsigned(shown), text.constData());
                                 std::fflush(stdout);
                             });
        }
        codecs.push_back(codec);
    }

    // Printed after the last codec has opened its port, so a script that waits for the "codecs
    // ready" line can connect to any port listed.
    for (std::size_t i = 0; i < codecs.size(); ++i)
        std::printf("codec %zu listening on 127.0.0.1:%u\n", i + 1, unsigned(codecs[i]->port()));
    std::printf("%d codecs ready (profile %s, model %s)\n", count,
                qPrintable(parser.value(profileOption)), profile.model.c_str());
    std::fflush(stdout);

#ifdef Q_OS_UNIX
    // Started in the background of a terminal, a read would stop the whole
    // fleet; ignored, it fails instead and the commands are switched off.
    std::signal(SIGTTIN, SIG_IGN);
    // Lives on main()'s stack, as does the buffer below; the handler may refer to both because
    // app.exec() returns before they go out of scope.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    // Holds an unfinished line between reads, as one read may end in the middle of a command or
    // bring several.
    QByteArray typed;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&]() {
        char block[4096];
        const ssize_t count = ::read(STDIN_FILENO, block, sizeof(block));
        // At the end of input the descriptor stays readable, so a notifier left on would fire
        // again and again and keep the processor busy.
        if (count <= 0) {
            // End of input, none at all (a benchmark script) or a terminal
            // that is not ours: the codecs run on without commands.
            input.setEnabled(false);
            return;
        }
        typed.append(block, qsizetype(count));
        qsizetype end;
        // Runs each complete line and keeps the remainder: "close 1\nsig" runs "close 1" and
        // leaves "sig" until its line break arrives. Text without a line break is never run.
        while ((end = typed.indexOf('\n')) >= 0) {
            runCommand(typed.left(end), codecs);
            typed.remove(0, end + 1);
        }
    });
#endif
    return app.exec();
}
