// Draws the program's logo, resources/images/LogoZefa.png (774 x 366), so
// that the artwork is ours and can be redrawn: an emblem of level bars in a
// ring, beside the product name. Run once and commit the picture:
//   QT_QPA_PLATFORM=offscreen tarvo-logo resources/images/LogoZefa.png
// With --icon SIZE it draws the emblem alone, square, for the desktop menu:
//   QT_QPA_PLATFORM=offscreen tarvo-logo --icon 256 resources/icons/tarvoman-client-256.png
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

namespace {

const QColor navy(22, 42, 74);
const QColor teal(0, 128, 128);
const QColor lightTeal(64, 182, 170);

void drawEmblem(QPainter &painter, const QPointF &centre, qreal radius)
{
    QLinearGradient fill(centre.x(), centre.y() - radius, centre.x(), centre.y() + radius);
    fill.setColorAt(0, lightTeal);
    fill.setColorAt(1, teal);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(centre, radius, radius);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(navy, radius * 0.07));
    painter.drawEllipse(centre, radius * 1.08, radius * 1.08);

    // Level bars, as a codec's meter shows a signal.
    const qreal heights[] = {0.30, 0.55, 0.85, 1.10, 0.75, 1.00, 0.60, 0.35};
    const int count = int(sizeof heights / sizeof heights[0]);
    const qreal barWidth = radius * 0.13;
    const qreal gap = radius * 0.085;
    const qreal total = count * barWidth + (count - 1) * gap;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    for (int i = 0; i < count; ++i) {
        const qreal h = heights[i] * radius * 0.9;
        const QRectF bar(centre.x() - total / 2 + i * (barWidth + gap), centre.y() - h / 2,
                         barWidth, h);
        painter.drawRoundedRect(bar, barWidth / 2, barWidth / 2);
    }
}

void drawText(QPainter &painter, const QString &text, const QFont &font, const QPointF &baseline,
              const QColor &colour)
{
    QPainterPath path;
    path.addText(baseline, font, text);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(path);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--icon")) {
        const int size = arguments.at(2).toInt();
        if (size < 16 || size > 1024) {
            QTextStream(stderr) << "tarvo-logo: an icon is 16 to 1024 pixels square\n";
            return 2;
        }
        QImage icon(size, size, QImage::Format_ARGB32);
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::Antialiasing);
        // The outer ring is 1.08 radii, its pen half of 0.07 more: a small margin stays.
        drawEmblem(painter, QPointF(size / 2.0, size / 2.0), size / 2.0 / 1.16);
        painter.end();
        return icon.save(arguments.at(3), "PNG") ? 0 : 1;
    }
    if (arguments.size() != 2) {
        QTextStream(stderr) << "usage: tarvo-logo OUTPUT.png | tarvo-logo --icon SIZE OUTPUT.png\n";
        return 2;
    }

    QImage image(774, 366, QImage::Format_ARGB32);
    image.fill(Qt::transparent); // shows the background of whatever holds it
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    drawEmblem(painter, QPointF(178, 183), 128);

    // The name fills the space right of the emblem, whatever the font's width.
    const qreal left = 344;
    const qreal width = 400;
    QFont name(QStringLiteral("DejaVu Sans"));
    name.setWeight(QFont::Bold);
    name.setPixelSize(100);
    const qreal nameWidth = QFontMetricsF(name).horizontalAdvance(QStringLiteral("TARVO"));
    name.setPixelSize(int(100 * width / nameWidth));
    drawText(painter, QStringLiteral("TARVO"), name, QPointF(left, 196), navy);

    painter.setPen(QPen(lightTeal, 6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(left + 4, 220), QPointF(left + width, 220));

    QFont line(QStringLiteral("DejaVu Sans"));
    line.setPixelSize(50);
    const qreal lineWidth = QFontMetricsF(line).horizontalAdvance(QStringLiteral("MANAGER"));
    // Spread the letters so the line is as wide as the name.
    line.setLetterSpacing(QFont::AbsoluteSpacing, (width - lineWidth) / 7);
    drawText(painter, QStringLiteral("MANAGER"), line, QPointF(left + 4, 276), teal);
    painter.end();

    return image.save(arguments.at(1), "PNG") ? 0 : 1;
}
