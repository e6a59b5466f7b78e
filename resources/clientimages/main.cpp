// Draws the operator client's codec-panel pictures into a directory, so that
// the artwork is ours and can be redrawn: a phone book (carnet.png, 48 x 48),
// a green handset to call (call_96x96.png) and a red handset to hang up
// (hangup_96x96.png). Run once and commit the pictures:
//   QT_QPA_PLATFORM=offscreen tarvo-client-images resources/images
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

namespace {

const QColor ink(40, 40, 40);

QImage canvas(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A handset lying on its back, drawn in a 96-unit square.
QPainterPath handset()
{
    QPainterPath path;
    path.moveTo(14, 40);
    path.cubicTo(14, 26, 30, 20, 48, 20);
    path.cubicTo(66, 20, 82, 26, 82, 40);
    path.lineTo(82, 48);
    path.cubicTo(82, 52, 78, 54, 74, 53);
    path.lineTo(62, 50);
    path.cubicTo(58, 49, 57, 46, 57, 42);
    path.lineTo(57, 37);
    path.cubicTo(51, 35, 45, 35, 39, 37);
    path.lineTo(39, 42);
    path.cubicTo(39, 46, 38, 49, 34, 50);
    path.lineTo(22, 53);
    path.cubicTo(18, 54, 14, 52, 14, 48);
    path.closeSubpath();
    return path;
}

void drawRoundButton(QPainter &painter, const QColor &light, const QColor &dark)
{
    QLinearGradient fill(0, 4, 0, 92);
    fill.setColorAt(0, light);
    fill.setColorAt(1, dark);
    painter.setPen(QPen(dark.darker(130), 3));
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(4, 4, 88, 88));
}

QImage drawCall()
{
    QImage image = canvas(96);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawRoundButton(painter, QColor(96, 200, 92), QColor(34, 149, 31));
    // The handset lifted: tilted, with two waves of sound.
    painter.save();
    painter.translate(48, 52);
    painter.rotate(-30);
    painter.translate(-48, -40);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(handset());
    painter.restore();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(QRectF(52, 14, 28, 28), 0 * 16, 90 * 16);
    painter.drawArc(QRectF(50, 6, 40, 40), 5 * 16, 80 * 16);
    return image;
}

QImage drawHangup()
{
    QImage image = canvas(96);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawRoundButton(painter, QColor(236, 96, 96), QColor(212, 44, 44));
    // The handset put down: level, a little lower.
    painter.translate(0, 14);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(handset());
    return image;
}

QImage drawPhoneBook()
{
    QImage image = canvas(48);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Cover with a spine, index tabs on the right and a handset on the front.
    painter.setPen(QPen(ink, 1.5));
    painter.setBrush(QColor(52, 94, 160));
    painter.drawRoundedRect(QRectF(8, 4, 30, 40), 3, 3);
    painter.setBrush(QColor(30, 60, 112));
    painter.drawRect(QRectF(8, 4, 5, 40));
    const QColor tabs[] = {QColor(212, 44, 44), QColor(234, 222, 22), QColor(34, 149, 31)};
    for (int i = 0; i < 3; ++i) {
        painter.setBrush(tabs[i]);
        painter.drawRoundedRect(QRectF(36, 9 + i * 11, 7, 8), 2, 2);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.translate(15, 15);
    painter.scale(0.22, 0.22);
    painter.drawPath(handset());
    painter.resetTransform();
    painter.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i)
        painter.drawLine(QPointF(17, 31 + i * 4), QPointF(33, 31 + i * 4));
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: tarvo-client-images DIRECTORY\n";
        return 2;
    }
    const QDir directory(QString::fromLocal8Bit(argv[1]));
    const struct {
        const char *name;
        QImage image;
    } pictures[] = {
        {"carnet.png", drawPhoneBook()},
        {"call_96x96.png", drawCall()},
        {"hangup_96x96.png", drawHangup()},
    };
    for (const auto &picture : pictures) {
        const QString path = directory.filePath(QLatin1String(picture.name));
        if (!picture.image.save(path)) {
            err << "cannot write " << path << '\n';
            return 1;
        }
    }
    return 0;
}
