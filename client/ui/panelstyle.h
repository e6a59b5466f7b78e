#ifndef TARVO_CLIENT_PANELSTYLE_H
#define TARVO_CLIENT_PANELSTYLE_H

#include <QString>

class QColor;
class QIcon;
class QWidget;

// The colours of the device panels and their codec panels. A style sheet set
// on each single widget gives every widget a style sheet style and caches of
// its own and made a hundred panels slow to build and heavy; instead the
// widget that holds the panels (the main window's central widget) carries
// the one sheet below, whose rules select on object names and on dynamic
// properties, and a change of colour sets a property and repolishes the
// widgets that take it. The codec panel's state colour, which changes with
// every call, is painted by the codec panel itself instead: the frames it
// holds are transparent and show it, and a change repaints without
// restyling, or sending a palette to, a single widget. A panel is built without any sheet and takes the
// style once, as it joins its holder: built under the sheet, every widget
// added would be styled (and a combo box would build its popup) one at a
// time. The panels' icons are loaded once for all of them here too.
class PanelStyle
{
public:
    // The look a badge shows for its SIP registration.
    enum Badge { GreyBadge, RedBadge, GreenBadge, PaleGreenBadge };
    enum Icon { PhoneBookIcon, CallIcon, HangUpIcon };

    // The dynamic properties the sheet selects on.
    static constexpr char stateProperty[] = "panelState";
    static constexpr char badgeProperty[] = "badge";
    static constexpr char lookProperty[] = "look";

    // Gives the widget that holds panels, or a panel shown on its own, the
    // shared sheet.
    static void applyTo(QWidget *widget);
    // A fixed look: "green" and "red" captions, "grey" blocks.
    static void setLook(QWidget *widget, const char *look);
    // Sets a property the sheet selects on; false, and nothing repolished,
    // when it had that value already. Otherwise the widget is repolished
    // only when it is polished already: before that, polishing reads it.
    static bool setProperty(QWidget *widget, const char *name, int value);
    static void setBadge(QWidget *label, Badge badge);
    // Sets the display state (0 to 9) whose colour the codec panel paints;
    // false, and nothing repainted, when it shows that state already.
    static bool setState(QWidget *codecPanel, int look);
    static QColor stateColour(const QWidget *codecPanel);
    // Makes the style read the widget's rules again.
    static void repolish(QWidget *widget);
    static const QIcon &icon(Icon which);
    // The rules, for whoever needs to check them.
    static const QString &sheet();
};

#endif // TARVO_CLIENT_PANELSTYLE_H
