// Draws the program's pictograms and its text logo as PNG files.
//   cmake --build build --target lucor_draw_icons
//   QT_QPA_PLATFORM=offscreen build/client/lucor_draw_icons client/images
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

using Draw = std::function<void(QPainter&)>;

// Every pictogram is drawn on a 100 x 100 canvas and scaled to its size.
QImage Render(int width, int height, const Draw& draw)
{
    // The transparent fill keeps whatever a pictogram does not paint clear in the PNG.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Maps the 100 x 100 canvas onto the image. At 32 x 32 the factor is 0.32, so canvas x 50
    // lands on pixel 16; 146 x 152 stretches x by 1.46 and y by 1.52.
    painter.scale(width / 100.0, height / 100.0);
    draw(painter);
    return image;
}

// Round caps and joins; with them, a wide pen's drawPoint gives a round dot, as in WarningSign.
QPen Outline(const QColor& color, double width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// A circle inset 6 from each edge, with a darker 3-wide rim. Its radial gradient is lighter at
// (38, 32), up and left of centre, and full colour 70 units out. Cross, Check, Info, Help and
// Record draw on it.
void Disc(QPainter& p, const QColor& fill)
{
    QRadialGradient gradient(QPointF(38, 32), 70);
    gradient.setColorAt(0, fill.lighter(150));
    gradient.setColorAt(1, fill);
    p.setPen(Outline(fill.darker(140), 3));
    p.setBrush(gradient);
    p.drawEllipse(QRectF(6, 6, 88, 88));
}

// The pixel size is in canvas units and is scaled with them, so 64 on a 128 canvas comes out at
// about 82 pixels. The text is centred over the whole canvas, so it sits on a Disc.
void Glyph(QPainter& p, const QString& text, double size)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(static_cast<int>(size));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 100, 100), Qt::AlignCenter, text);
}

void Magnifier(QPainter& p)
{
    p.setPen(Outline(QColor(40, 40, 40), 12));
    p.drawLine(QPointF(62, 62), QPointF(90, 90));
    p.setPen(Outline(QColor(30, 80, 160), 9));
    p.setBrush(QColor(190, 220, 255, 200));
    p.drawEllipse(QRectF(10, 10, 56, 56));
}

void Network(QPainter& p)
{
    p.setPen(Outline(QColor(40, 40, 40), 5));
    p.setBrush(QColor(60, 140, 60));
    p.drawRect(QRectF(32, 8, 36, 26));
    p.drawRect(QRectF(6, 66, 30, 24));
    p.drawRect(QRectF(64, 66, 30, 24));
    // These lines join the top box's bottom middle (50, 34) to a bar at y 52. The bar's ends at x
    // 21 and 79 are the middles of the lower boxes (6 + 15, 64 + 15), and lines drop from there to
    // the box tops at y 66.
    p.drawLine(QPointF(50, 34), QPointF(50, 52));
    p.drawLine(QPointF(21, 52), QPointF(79, 52));
    p.drawLine(QPointF(21, 52), QPointF(21, 66));
    p.drawLine(QPointF(79, 52), QPointF(79, 66));
}

void Plug(QPainter& p, bool connected)
{
    const QColor body = connected ? QColor(40, 150, 40) : QColor(190, 40, 40);
    p.setPen(Outline(body.darker(150), 4));
    p.setBrush(body);
    // With gap 0 the halves meet the prongs at x 42 and 58. With gap 10 the left half ends at 32
    // and the right one spans 68 to 92, its outer edge unchanged, and the longer prongs from 32 to
    // 68 show the parting.
    const double gap = connected ? 0 : 10;
    p.drawRoundedRect(QRectF(8, 34, 34 - gap, 32), 6, 6);
    p.drawRoundedRect(QRectF(58 + gap, 34, 34 - gap, 32), 6, 6);
    p.setPen(Outline(QColor(90, 90, 90), 6));
    p.drawLine(QPointF(42 - gap, 42), QPointF(58 + gap, 42));
    p.drawLine(QPointF(42 - gap, 58), QPointF(58 + gap, 58));
}

void Arrow(QPainter& p)
{
    QPolygonF arrow({{35, 8}, {65, 8}, {65, 50}, {88, 50}, {50, 92}, {12, 50}, {35, 50}});
    QLinearGradient gradient(0, 0, 0, 100);
    gradient.setColorAt(0, QColor(110, 170, 240));
    gradient.setColorAt(1, QColor(20, 70, 160));
    p.setPen(Outline(QColor(20, 50, 120), 4));
    p.setBrush(gradient);
    p.drawPolygon(arrow);
}

void Antenna(QPainter& p)
{
    p.setPen(Outline(QColor(50, 50, 50), 6));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(50, 45), QPointF(30, 95));
    p.drawLine(QPointF(50, 45), QPointF(70, 95));
    p.drawLine(QPointF(38, 75), QPointF(62, 75));
    p.setBrush(QColor(20, 120, 200));
    p.drawEllipse(QPointF(50, 40), 8, 8);
    p.setBrush(Qt::NoBrush);
    p.setPen(Outline(QColor(20, 120, 200), 6));
    for (int ring = 1; ring <= 3; ++ring) {
        const double r = 8 + ring * 12;
        const QRectF box(50 - r, 40 - r, 2 * r, 2 * r);
        // Angles are in sixteenths of a degree: each arc starts at 30 degrees and spans 120, the
        // part above the mast. The arcs lie on rings of radius 20, 32 and 44 around the dot at
        // (50, 40).
        p.drawArc(box, 30 * 16, 120 * 16);
    }
}

void Folder(QPainter& p)
{
    p.setPen(Outline(QColor(150, 110, 20), 4));
    p.setBrush(QColor(240, 200, 80));
    QPainterPath back;
    back.moveTo(8, 24);
    back.lineTo(38, 24);
    back.lineTo(46, 32);
    back.lineTo(90, 32);
    back.lineTo(90, 84);
    back.lineTo(8, 84);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(QColor(250, 220, 120));
    p.drawPolygon(QPolygonF({{18, 44}, {96, 44}, {86, 84}, {8, 84}}));
}

void Floppy(QPainter& p)
{
    p.setPen(Outline(QColor(20, 40, 90), 4));
    p.setBrush(QColor(50, 90, 170));
    // The top right corner is cut off; the two lighter rectangles sit on the top and bottom edges.
    p.drawPolygon(QPolygonF({{10, 10}, {80, 10}, {90, 20}, {90, 90}, {10, 90}}));
    p.setBrush(QColor(235, 235, 235));
    p.drawRect(QRectF(24, 10, 46, 28));
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(QRectF(20, 54, 60, 36));
}

void Cross(QPainter& p)
{
    Disc(p, QColor(200, 30, 30));
    p.setPen(Outline(Qt::white, 13));
    p.drawLine(QPointF(32, 32), QPointF(68, 68));
    p.drawLine(QPointF(68, 32), QPointF(32, 68));
}

void Check(QPainter& p)
{
    Disc(p, QColor(40, 160, 50));
    p.setPen(Outline(Qt::white, 13));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({{27, 52}, {44, 69}, {74, 34}}));
}

void WarningSign(QPainter& p)
{
    QLinearGradient gradient(0, 0, 0, 100);
    gradient.setColorAt(0, QColor(255, 225, 90));
    gradient.setColorAt(1, QColor(240, 170, 0));
    p.setPen(Outline(QColor(150, 100, 0), 5));
    p.setBrush(gradient);
    p.drawPolygon(QPolygonF({{50, 8}, {94, 88}, {6, 88}}));
    p.setPen(Outline(QColor(40, 40, 40), 10));
    p.drawLine(QPointF(50, 36), QPointF(50, 62));
    // With the round cap, this point becomes a dot 10 units wide below the stroke.
    p.drawPoint(QPointF(50, 76));
}

void Logo(QPainter& p)
{
    // Drawn on the logo's own 180 x 71 pixels.
    p.resetTransform();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(34);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    p.setFont(font);
    p.setPen(QColor(0, 60, 130));
    // The text is centred in the band from y 4 to 52, with a rule at y 56 that leaves 18 pixels at
    // each end.
    p.drawText(QRectF(0, 4, 180, 48), Qt::AlignCenter, QStringLiteral("VANTREL"));
    p.setPen(Outline(QColor(230, 120, 0), 4));
    p.drawLine(QPointF(18, 56), QPointF(162, 56));
}

// One output file: its name, its pixel size and the drawing made on the 100 x 100 canvas.
struct Icon
{
    const char* file;
    int width;
    int height;
    Draw draw;
};

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    // The folder to write into: the first argument, or else the current folder.
    const QDir target(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));

    const Icon icons[] = {
        {"FindDevices.png", 32, 32, Magnifier},
        {"SetIpAddress.png", 32, 32, Network},
        {"Connect.png", 32, 32, [](QPainter& p) { Plug(p, true); }},
        {"Disconnect.png", 32, 32, [](QPainter& p) { Plug(p, false); }},
        {"Down.png", 128, 128, Arrow},
        {"Record.png", 128, 128, [](QPainter& p) { Disc(p, QColor(200, 20, 20)); }},
        {"Broadcast.png", 146, 152, Antenna},
        {"Open.png", 32, 32, Folder},
        {"Save.png", 32, 32, Floppy},
        {"Delete.png", 128, 128, Cross},
        {"Info.png", 128, 128,
         [](QPainter& p) {
             Disc(p, QColor(30, 90, 200));
             Glyph(p, QStringLiteral("i"), 64);
         }},
        {"Warning.png", 128, 128, WarningSign},
        {"Accept.png", 128, 128, Check},
        {"Help.png", 128, 128,
         [](QPainter& p) {
             Disc(p, QColor(30, 90, 200));
             Glyph(p, QStringLiteral("?"), 62);
         }},
        {"VANTREL_logo_small180.png", 180, 71, Logo},
    };
    // Stops at the first save that fails, with exit code 1; files saved before it stay.
    for (const Icon& icon : icons) {
        const QString path = target.filePath(QString::fromLatin1(icon.file));
        if (!Render(icon.width, icon.height, icon.draw).save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
