#include "programmelevels.h"

#include <algorithm>
#include <cmath>

namespace {

// How far the loudness strays (per square root of a second) and how soon it
// returns to its mean: a programme gets louder and quieter over seconds.
constexpr double walkSpread = 2.5;
constexpr double walkReturnSeconds = 8.0;
constexpr double loudest = 8.0;
constexpr double quietest = 40.0;
// Peaks: how often one starts, how much louder it is, how fast it fades.
constexpr double peaksPerSecond = 0.3;
constexpr double peakLeast = 8.0;
constexpr double peakMost = 22.0;
constexpr double peakFadeSeconds = 0.4;
// The dips between syllables and notes, drawn afresh for every reading.
constexpr double dipSpread = 4.0;
// How far the right channel strays from the left.
constexpr double balanceSpread = 0.8;
constexpr double balanceMost = 4.0;
// How much quieter receive is without a call.
constexpr double quieterWithoutCall = 10.0;

} // namespace

ProgrammeLevels::ProgrammeLevels(std::uint32_t seed)
    : generator(seed)
    , flat(0.0, 1.0)
{
    // Each codec's programme has its own loudness; what comes back from the
    // far end is a little quieter than what is sent.
    const double txMean = 17.0 + 4.0 * uniform();
    const double rxMean = 20.0 + 6.0 * uniform();
    directions[0] = {txMean, txMean, 0.0, 0.0};
    directions[1] = {rxMean, rxMean, 0.0, 0.0};
    advance(0);
}

double ProgrammeLevels::normal()
{
    return gauss(generator);
}

double ProgrammeLevels::uniform()
{
    return flat(generator);
}

void ProgrammeLevels::advance(int milliseconds)
{
    const double seconds = std::max(0, milliseconds) / 1000.0;
    advance(directions[0], seconds, 0.0, TxLeft, TxRight);
    advance(directions[1], seconds, inCall ? 0.0 : quieterWithoutCall, RxLeft, RxRight);
}

void ProgrammeLevels::advance(Direction &direction, double seconds, double quieter, int left,
                              int right)
{
    const double root = std::sqrt(seconds);
    direction.loudness += (direction.mean - direction.loudness)
                              * (1.0 - std::exp(-seconds / walkReturnSeconds))
                          + walkSpread * root * normal();
    direction.loudness = std::clamp(direction.loudness, loudest, quietest);
    direction.balance = std::clamp(direction.balance + balanceSpread * root * normal(),
                                   -balanceMost, balanceMost);
    direction.peak *= std::exp(-seconds / peakFadeSeconds);
    if (uniform() < peaksPerSecond * seconds) {
        // The peak started somewhere within the time and has faded since.
        const double height = peakLeast + (peakMost - peakLeast) * uniform();
        direction.peak = std::max(direction.peak,
                                  height * std::exp(-uniform() * seconds / peakFadeSeconds));
    }

    const double level = direction.loudness + quieter - direction.peak;
    const auto reading = [this, level](double offset) {
        const double value = level + offset + std::abs(normal()) * dipSpread;
        return int(std::lround(std::clamp(value, double(fullScale), double(silence))));
    };
    current[std::size_t(left)] = reading(0.0);
    current[std::size_t(right)] = reading(direction.balance);
}
