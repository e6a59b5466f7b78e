#include "panelcombobox.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QWheelEvent>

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
