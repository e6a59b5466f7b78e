// Synthesises the operator client's two call sounds into a directory, so
// that the sounds are ours and can be made again: a ring for an incoming
// call (incoming_call.wav: two bursts of a warbling two-tone chord) and a
// falling three-note tone for a call that ends (hangup.wav). Both are mono
// 16-bit PCM at 22,050 Hz, short and quiet enough not to startle a studio.
// Run once and commit the files:
//   tarvo-call-sounds resources/sounds
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cmath>
#include <vector>

namespace {

constexpr int sampleRate = 22050;
constexpr double pi = 3.14159265358979323846;

// Samples from -1 to 1, appended to as the sound is built.
using Samples = std::vector<double>;

// A short raised-cosine fade at both ends keeps a tone from clicking.
double envelope(int i, int count, int fadeSamples)
{
    const int fromEnd = count - 1 - i;
    const int edge = std::min(i, fromEnd);
    if (edge >= fadeSamples)
        return 1.0;
    return 0.5 - 0.5 * std::cos(pi * edge / fadeSamples);
}

void appendSilence(Samples &samples, double seconds)
{
    samples.insert(samples.end(), std::size_t(seconds * sampleRate), 0.0);
}

// Two partials a fifth apart whose loudness warbles, as a ring does.
void appendRingBurst(Samples &samples, double seconds)
{
    const int count = int(seconds * sampleRate);
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / sampleRate;
        const double warble = 0.75 + 0.25 * std::sin(2 * pi * 20 * t);
        const double chord = 0.6 * std::sin(2 * pi * 784 * t) + 0.4 * std::sin(2 * pi * 1175 * t);
        samples.push_back(0.5 * warble * chord * envelope(i, count, sampleRate / 100));
    }
}

// One soft note with a little of its octave, decaying.
void appendNote(Samples &samples, double frequency, double seconds)
{
    const int count = int(seconds * sampleRate);
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / sampleRate;
        const double decay = std::exp(-3.0 * t / seconds);
        const double tone = 0.8 * std::sin(2 * pi * frequency * t)
                            + 0.2 * std::sin(2 * pi * 2 * frequency * t);
        samples.push_back(0.5 * decay * tone * envelope(i, count, sampleRate / 200));
    }
}

// A RIFF/WAVE file of 16-bit little-endian mono PCM.
bool writeWave(const QString &path, const Samples &samples)
{
    QByteArray data;
    const auto put16 = [&data](quint16 value) {
        data.append(char(value & 0xff));
        data.append(char(value >> 8));
    };
    const auto put32 = [&put16](quint32 value) {
        put16(quint16(value & 0xffff));
        put16(quint16(value >> 16));
    };
    const quint32 dataBytes = quint32(samples.size() * 2);
    data.append("RIFF");
    put32(36 + dataBytes);
    data.append("WAVEfmt ");
    put32(16);              // size of the format chunk
    put16(1);               // PCM
    put16(1);               // channels
    put32(sampleRate);
    put32(sampleRate * 2);  // bytes per second
    put16(2);               // bytes per frame
    put16(16);              // bits per sample
    data.append("data");
    put32(dataBytes);
    for (double sample : samples) {
        const double clipped = std::max(-1.0, std::min(1.0, sample));
        put16(quint16(qint16(std::lround(clipped * 32767))));
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    if (app.arguments().size() != 2) {
        err << "usage: tarvo-call-sounds DIRECTORY\n";
        return 2;
    }
    const QDir directory(app.arguments().at(1));
    if (!directory.exists()) {
        err << "tarvo-call-sounds: no directory " << directory.path() << "\n";
        return 1;
    }

    Samples ring;
    appendRingBurst(ring, 0.4);
    appendSilence(ring, 0.2);
    appendRingBurst(ring, 0.4);
    appendSilence(ring, 0.1);

    Samples hangup;
    appendNote(hangup, 660, 0.16);
    appendNote(hangup, 523.25, 0.16);
    appendNote(hangup, 392, 0.3);

    for (const auto &[name, samples] : {std::pair{QStringLiteral("incoming_call.wav"), ring},
                                        std::pair{QStringLiteral("hangup.wav"), hangup}}) {
        if (!writeWave(directory.filePath(name), samples)) {
            err << "tarvo-call-sounds: cannot write " << directory.filePath(name) << "\n";
            return 1;
        }
    }
    return 0;
}
