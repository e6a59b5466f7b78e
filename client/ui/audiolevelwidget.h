#ifndef TARVO_CLIENT_AUDIOLEVELWIDGET_H
#define TARVO_CLIENT_AUDIOLEVELWIDGET_H

#include <QWidget>

// A vertical bar meter on black, green, yellow and red from the bottom up,
// with one wide bar (mono) or two (stereo) and a "Tx" or "Rx" caption
// below, of one width in either, so that nothing moves when a codec's
// channels become known. It
// repaints only when a level or the stereo flag changes, since levels arrive
// several times a second for every codec of the fleet; changed levels of all
// meters are repainted together, at most 25 times a second.
class AudioLevelWidget : public QWidget
{
public:
    // Direction 0 is the transmitted audio; any other the received.
    explicit AudioLevelWidget(unsigned direction, QWidget *parent = nullptr);

    // Channel 0 is the left bar, 1 the right; other channels are ignored.
    // The value is clamped to 0..maxLevel.
    void setLevel(int value, int channel);
    void setStereo(bool on);

    int level(int channel) const;
    bool isStereo() const { return stereo; }

    const unsigned direction;
    // Room of one stereo bar; the meter is two of them wide.
    static constexpr int barWidth = 15;
    // Black columns left of a bar and between the bars.
    static constexpr int barInset = 3;
    static constexpr int meterWidth = 2 * barWidth - barInset;
    static constexpr int maxLevel = 50;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool stereo = false;
    int levels[2] = {0, 0};
};

#endif // TARVO_CLIENT_AUDIOLEVELWIDGET_H
