// Draws the phone-book dialog's images into a directory, so that the
// artwork is ours and can be redrawn: the page buttons (96 x 96) and the
// call directions of the history (36 x 36). Run once and commit them:
//   QT_QPA_PLATFORM=offscreen tarvo-phonebook-images resources/images
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cmath>
#include <functional>

namespace {

// Colours shared by several drawings; a tint used just once, such as those of the pencil in edit,
// stays a literal there.
const QColor navy(22, 42, 74);
const QColor teal(0, 128, 128);
const QColor lightTeal(64, 182, 170);
const QColor paper(250, 250, 245);
const QColor green(40, 160, 70);
const QColor red(200, 50, 50);
const QColor blue(40, 100, 200);

using Drawing = std::function<void(QPainter &)>;

// Returns false when the PNG cannot be written, for instance because the directory does not exist:
// it is not created here.
bool save(const QString &directory, const QString &name, int size, const Drawing &draw)
{
    QImage image(size, size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so without this fill the parts that no drawing covers
    // would show garbage.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The divisor must be floating point, as 36 / 96 in integers is 0. With 36 the factor is
    // 0.375, so the arrow's 12-wide pen comes out 4.5 pixels wide.
    painter.scale(size / 96.0, size / 96.0); // every drawing is made on 96 x 96
    draw(painter);
    painter.end();
    return image.save(QDir(directory).filePath(name), "PNG");
}

// A person's head and shoulders.
void person(QPainter &p, const QPointF &centre, qreal scale, const QColor &colour)
{
    // Pen and brush stay changed afterwards, so a caller that draws more must set its own.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(centre + QPointF(0, -14 * scale), 11 * scale, 11 * scale);
    QPainterPath body;
    body.moveTo(centre + QPointF(-22 * scale, 26 * scale));
    // The control points lie at -2, but the curve rises only to 5 in its middle. The head ends at
    // -3, which leaves a gap of 8 (times scale) as the neck.
    body.cubicTo(centre + QPointF(-22 * scale, -2 * scale), centre + QPointF(22 * scale, -2 * scale),
                 centre + QPointF(22 * scale, 26 * scale));
    body.closeSubpath();
    p.drawPath(body);
}

// A telephone handset, lying across the centre.
void handset(QPainter &p, const QPointF &centre, qreal scale, const QColor &colour)
{
    // The move and the turn must not reach what the caller draws next; restore() undoes them
    // together with pen and brush.
    p.save();
    p.translate(centre);
    p.rotate(-35);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(-22 * scale, -5 * scale, 44 * scale, 10 * scale), 5 * scale, 5 * scale);
    p.drawRoundedRect(QRectF(-26 * scale, -4 * scale, 14 * scale, 16 * scale), 4 * scale, 4 * scale);
    p.drawRoundedRect(QRectF(12 * scale, -4 * scale, 14 * scale, 16 * scale), 4 * scale, 4 * scale);
    p.restore();
}

// The arms reach half the radius from the centre. With radius 20 each stroke is 20 long and 7
// wide, and its round caps add 3.5 at both ends.
void plus(QPainter &p, const QPointF &centre, qreal radius, const QColor &colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(centre, radius, radius);
    p.setPen(QPen(Qt::white, radius * 0.35, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + QPointF(-radius * 0.5, 0), centre + QPointF(radius * 0.5, 0));
    p.drawLine(centre + QPointF(0, -radius * 0.5), centre + QPointF(0, radius * 0.5));
}

// An arrow from one corner to the other, its head at the end.
void arrow(QPainter &p, const QPointF &from, const QPointF &to, const QColor &colour)
{
    p.setPen(QPen(colour, 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    // Unit vector along the arrow; from and to must differ, or this divides by zero. From (18, 78)
    // to (70, 26) it is about (0.71, -0.71), and n, square to it, is (0.71, 0.71).
    const QPointF d = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
    const QPointF n(-d.y(), d.x());
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    QPainterPath head;
    // The head reaches 14 beyond the end point and 14 back, 20 to either side, so it hides the
    // shaft's round end of radius 6. For the outgoing arrow the tip falls near (80, 16).
    head.moveTo(to + d * 14);
    head.lineTo(to - d * 14 + n * 20);
    head.lineTo(to - d * 14 - n * 20);
    head.closeSubpath();
    p.drawPath(head);
}

void dialPad(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(navy);
    p.drawRoundedRect(QRectF(14, 4, 68, 88), 10, 10);
    p.setBrush(lightTeal);
    // Keys of 14 at a pitch of 20 fill x from 21 to 75, which leaves 7 of the body on both sides.
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column)
            p.drawRoundedRect(QRectF(21 + column * 20, 10 + row * 20, 14, 14), 3, 3);
    }
}

void contactList(QPainter &p)
{
    p.setPen(QPen(navy, 3));
    p.setBrush(paper);
    p.drawRoundedRect(QRectF(10, 6, 60, 84), 6, 6);
    p.setPen(QPen(teal, 5, Qt::SolidLine, Qt::RoundCap));
    for (int line = 0; line < 5; ++line)
        p.drawLine(QPointF(20, 22 + line * 14), QPointF(58, 22 + line * 14));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Drawn after the lines, so that the disc hides the ends of the lower ones and the handset
    // stands on plain white.
    p.drawEllipse(QPointF(70, 70), 24, 24);
    handset(p, QPointF(70, 70), 0.8, green);
}

void history(QPainter &p)
{
    p.setPen(QPen(navy, 6));
    p.setBrush(paper);
    p.drawEllipse(QPointF(48, 48), 40, 40);
    p.setPen(QPen(navy, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(48, 48), QPointF(48, 22));
    p.drawLine(QPointF(48, 48), QPointF(66, 58));
    // The way back round the dial.
    p.setPen(QPen(teal, 5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock: this one
    // runs from 100 to 240 degrees, from just before twelve back to seven.
    p.drawArc(QRectF(16, 16, 64, 64), 100 * 16, 140 * 16);
}

void contacts(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(teal);
    p.drawRoundedRect(QRectF(14, 4, 66, 88), 6, 6);
    p.setBrush(paper);
    p.drawRoundedRect(QRectF(22, 10, 54, 76), 4, 4);
    p.setBrush(navy);
    // The rings come after cover and page to lie on top: they stick out 6 to the left of the cover
    // and end at 22, where the page begins.
    for (int ring = 0; ring < 4; ++ring)
        p.drawRoundedRect(QRectF(8, 16 + ring * 20, 14, 6), 3, 3);
    person(p, QPointF(49, 46), 0.9, navy);
}

void addContact(QPainter &p)
{
    person(p, QPointF(40, 52), 1.3, navy);
    // The badge goes last because it overlaps the right shoulder, which reaches x = 68.6.
    plus(p, QPointF(72, 72), 20, green);
}

void edit(QPainter &p)
{
    // The pencil is drawn upright around the origin and turned clockwise, so its point at (0, 42)
    // lands near (18, 78), bottom left. Nothing is restored, since save() gives each image a
    // painter of its own.
    p.translate(48, 48);
    p.rotate(45);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 180, 40));
    p.drawRect(QRectF(-10, -38, 20, 58));
    p.setBrush(QColor(230, 120, 130));
    p.drawRoundedRect(QRectF(-10, -46, 20, 12), 4, 4);
    p.setBrush(QColor(235, 210, 170));
    QPainterPath tip;
    tip.moveTo(-10, 20);
    tip.lineTo(10, 20);
    tip.lineTo(0, 42);
    tip.closeSubpath();
    p.drawPath(tip);
    p.setBrush(navy);
    QPainterPath lead;
    // At y = 33 the wooden tip is still about 4.1 wide on either side, so a lead of 4 just fits
    // inside it.
    lead.moveTo(-4, 33);
    lead.lineTo(4, 33);
    lead.lineTo(0, 42);
    lead.closeSubpath();
    p.drawPath(lead);
}

void discard(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(red);
    p.drawRoundedRect(QRectF(18, 14, 60, 8), 3, 3);
    // The handle overlaps the lid by 2 and has the same red, so the two merge into one shape.
    p.drawRoundedRect(QRectF(38, 6, 20, 10), 3, 3);
    QPainterPath bin;
    bin.moveTo(22, 26);
    bin.lineTo(74, 26);
    bin.lineTo(68, 90);
    bin.lineTo(28, 90);
    bin.closeSubpath();
    p.drawPath(bin);
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    for (const qreal x : {36.0, 48.0, 60.0})
        p.drawLine(QPointF(x, 36), QPointF(x, 80));
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // Qt has already removed the options it knows, such as -platform, so just the program name and
    // the directory are counted.
    if (arguments.size() != 2) {
        QTextStream(stderr) << "usage: tarvo-phonebook-images DIRECTORY\n";
        return 2;
    }
    const QString directory = arguments.at(1);
    const struct
    {
        const char *name;
        int size;
        Drawing draw;
    } images[] = {
        {"dial_pad_96x96.png", 96, dialPad},
        {"call_liste.png", 96, contactList},
        {"call_history_96x96.png", 96, history},
        {"contacts.png", 96, contacts},
        {"add_contact_96x96.png", 96, addContact},
        {"edit_96x96.png", 96, edit},
        {"discard_96x96.png", 96, discard},
        {"outgoing_36x36.png", 36, [](QPainter &p) { arrow(p, {18, 78}, {70, 26}, green); }},
        {"incoming_36x36.png", 36, [](QPainter &p) { arrow(p, {78, 18}, {26, 70}, blue); }},
    };
    bool ok = true;
    // save() stands left of &&, so one failure does not keep the later images from being drawn;
    // the exit code is still 1.
    for (const auto &image : images)
        ok = save(directory, QString::fromLatin1(image.name), image.size, image.draw) && ok;
    return ok ? 0 : 1;
}
