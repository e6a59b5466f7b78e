#ifndef TARVO_CLIENT_PANELSTYLE_H
#define TARVO_CLIENT_PANELSTYLE_H

#include <QString>

class QColor;
class QFrame;
class QIcon;
class QLabel;
class QWidget;

// The colours of the device panels and their codec panels, painted without
// style sheets wherever a palette or a paint event can: a style sheet over a
// widget gives it, and everything it holds, a style sheet style and caches of
// its own, which made a hundred panels slow to build and heavy. The title bar
// and the grey blocks fill their background from their palette, the badges
// too; the codec panel paints its state colour itself, and the frames it
// holds are transparent and show it, so a change repaints without restyling
// a single widget. The captions paint their rounded boxes themselves. The
// panels' icons are loaded once for all of them here too.
class PanelStyle
{
public:
    // The look a badge shows for its SIP registration.
    enum Badge { GreyBadge, RedBadge, GreenBadge, PaleGreenBadge };
    enum Icon { PhoneBookIcon, CallIcon, HangUpIcon };

    enum Block { TitleBlock, GreyBlock };
    enum Look { GreenCaption, RedCaption };

    // The properties that hold the state and badge shown.
    static constexpr char stateProperty[] = "panelState";
    static constexpr char badgeProperty[] = "badge";
    static constexpr char lookProperty[] = "captionLook";

    // Paints the block's colour under the frame and what it holds; its edge,
    // if it has one (set before), takes shades of that colour.
    static void fill(QFrame *frame, Block block);
    static void setLook(QLabel *caption, Look look);
    static void setBadge(QWidget *label, Badge badge);
    // Sets the display state (0 to 9) whose colour the codec panel paints;
    // false, and nothing repainted, when it shows that state already.
    static bool setState(QWidget *codecPanel, int look);
    static QColor stateColour(const QWidget *codecPanel);
    static const QIcon &icon(Icon which);
};

#endif // TARVO_CLIENT_PANELSTYLE_H
