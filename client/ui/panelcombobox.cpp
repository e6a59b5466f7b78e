#include "panelcombobox.h"

#include <QFontMetricsF>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QWheelEvent>
#include <QtMath>

PanelComboBox::PanelComboBox(QWidget *parent)
    : QComboBox(parent)
{
}

int PanelComboBox::textWidth() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                QStyle::SC_ComboBoxEditField, this);
    // The styles inset the label by a pixel or two on each side.
    return qMax(0, field.width() - 4);
}

QString PanelComboBox::shownText() const
{
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, textWidth());
}

void PanelComboBox::wheelEvent(QWheelEvent *event)
{
    // Not accepted: the application hands the event on to the parent.
    event->ignore();
}

void PanelComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (!isEditable()) {
        option.currentText = shownText();
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
}

void PanelComboBox::setSizeIgnoresItems(bool ignores)
{
    sizeIgnoresItems = ignores;
    updateGeometry();
}

QSize PanelComboBox::sizeHint() const
{
    return sizeIgnoresItems ? itemFreeSize() : QComboBox::sizeHint();
}

QSize PanelComboBox::minimumSizeHint() const
{
    return sizeIgnoresItems ? itemFreeSize() : QComboBox::minimumSizeHint();
}

QSize PanelComboBox::itemFreeSize() const
{
    // Not the combo's own policy for this: setting it builds the open list's
    // window at once, in every combo of every panel. A line of text or an
    // icon, whichever is taller, inside the style's frame and arrow.
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const int line = qMax(qMax(qCeil(QFontMetricsF(font()).height()), 14), iconSize().height()) + 2;
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(0, line), this);
}
