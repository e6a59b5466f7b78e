// tarvo-codecsim: plays one or many simulated codecs on 127.0.0.1, for
// demonstrations and benchmarks of the server.

#include "codecprofile.h"
#include "simulatedcodec.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

// A thousand codecs take a listener and a link each, more than the usual
// soft limit of open files allows.
void raiseOpenFileLimit()
{
#ifdef Q_OS_UNIX
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
#endif
}

int fail(const QString &text)
{
    std::fprintf(stderr, "tarvo-codecsim: %s\n", qPrintable(text));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvo-codecsim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Plays simulated codecs, each on its own TCP port of 127.0.0.1."));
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
        QStringLiteral("Send audio-level datagrams once the server subscribed to them."));
    const QCommandLineOption verboseOption(
        QStringLiteral("verbose"), QStringLiteral("Print every link change and request."));
    parser.addOptions(
        {countOption, portOption, profileOption, delayOption, levelsOption, verboseOption});
    parser.process(app);

    bool ok = false;
    const int count = parser.value(countOption).toInt(&ok);
    if (!ok || count < 1)
        return fail(QStringLiteral("--count needs a number of 1 or more"));
    const int firstPort = parser.value(portOption).toInt(&ok);
    if (!ok || firstPort < 0 || (firstPort > 0 && firstPort + count - 1 > 65535))
        return fail(QStringLiteral("--first-port leaves no room for %1 codecs").arg(count));
    const CodecProfile profile = CodecProfile::named(parser.value(profileOption), &ok);
    if (!ok)
        return fail(QStringLiteral("unknown profile %1").arg(parser.value(profileOption)));
    const int delay = parser.value(delayOption).toInt(&ok);
    if (!ok || delay < 0)
        return fail(QStringLiteral("--delay needs a number of milliseconds"));
    const bool verbose = parser.isSet(verboseOption);

    // The links' own traffic log is for the programs, not for this tool.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    raiseOpenFileLimit();

    std::vector<SimulatedCodec *> codecs;
    codecs.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        auto *codec = new SimulatedCodec(profile, &app);
        codec->setReplyDelay(delay);
        codec->setSendingAudioLevels(parser.isSet(levelsOption));
        // Polls every ten seconds would fill the record of a long run.
        codec->setRecordingRequests(false);
        const quint16 port = firstPort > 0 ? quint16(firstPort + i) : 0;
        if (!codec->listen(port))
            return fail(QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port));
        if (verbose) {
            const quint16 shown = codec->port();
            QObject::connect(codec, &SimulatedCodec::linkEstablished, codec, [shown]() {
                std::printf("%u linked\n", unsigned(shown));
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

    for (std::size_t i = 0; i < codecs.size(); ++i)
        std::printf("codec %zu listening on 127.0.0.1:%u\n", i + 1, unsigned(codecs[i]->port()));
    std::printf("%d codecs ready (profile %s, model %s)\n", count,
                qPrintable(parser.value(profileOption)), profile.model.c_str());
    std::fflush(stdout);
    return app.exec();
}
