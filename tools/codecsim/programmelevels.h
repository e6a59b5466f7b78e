#ifndef TARVO_PROGRAMMELEVELS_H
#define TARVO_PROGRAMMELEVELS_H

#include <array>
#include <cstdint>
#include <random>

// Audio levels that move as programme audio does, for a simulated codec's
// meters. A level is an attenuation: 0 is full scale, silence at 50. Each
// direction (transmit, receive) follows its own slow random walk of
// loudness around its own mean, with syllable-quick dips and now and then a
// peak; its two channels share the walk and differ a little. Without a call
// nothing is received but line noise and what leaks back, so receive runs
// quieter. Time is what advance() is told, so a test needs no clock; the
// same seed gives the same levels.
class ProgrammeLevels
{
public:
    enum Channel { TxLeft, TxRight, RxLeft, RxRight, ChannelCount };
    static constexpr int fullScale = 0;
    static constexpr int silence = 50;

    explicit ProgrammeLevels(std::uint32_t seed = 1);

    // Moves the programme on by that much time.
    void advance(int milliseconds);
    void setInCall(bool on) { inCall = on; }

    // The levels now, each in fullScale..silence.
    const std::array<int, ChannelCount> &levels() const { return current; }

private:
    struct Direction
    {
        double mean;        // the loudness the walk returns to
        double loudness;    // the slow walk
        double balance;     // right minus left, a slower walk of its own
        double peak;        // what a peak adds, decaying
    };

    void advance(Direction &direction, double seconds, double quieter, int left, int right);
    double normal();
    double uniform();

    std::mt19937 generator;
    std::normal_distribution<double> gauss;
    std::uniform_real_distribution<double> flat;
    Direction directions[2];
    std::array<int, ChannelCount> current{};
    bool inCall = false;
};

#endif // TARVO_PROGRAMMELEVELS_H
