#ifndef TARVO_CLIENT_PANELCOMBOBOX_H
#define TARVO_CLIENT_PANELCOMBOBOX_H

#include <QComboBox>

// A combo whose choice acts at once (it is sent to a codec, or changes what
// is being edited). The mouse wheel never turns it while it is closed: the
// wheel goes on to the parents, so the scroll area around it scrolls as it
// does elsewhere; an open list still takes the wheel, and the keyboard
// still works the focused combo. A current text wider than the combo ends
// in an ellipsis instead of being cut; it stays whole in the open list.
class PanelComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit PanelComboBox(QWidget *parent = nullptr);

    // The current text as the closed combo shows it.
    QString shownText() const;

    // Sized by its minimum width and a line's height alone, whatever its
    // list holds, so that no list changes the panel around it (by default
    // it is sized by its items, as any combo).
    void setSizeIgnoresItems(bool ignores);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int textWidth() const;
    QSize itemFreeSize() const;

    bool sizeIgnoresItems = false;
};

#endif // TARVO_CLIENT_PANELCOMBOBOX_H
