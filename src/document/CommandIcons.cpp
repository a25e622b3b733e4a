/*
 * Turns a command's image index into an icon, taken from the desktop theme where that has one
 * under the listed name and otherwise drawn here. A drawn icon holds one pixmap for each size in
 * DrawnSizes; each starts transparent, is scaled so that the drawing code can work in 16 by 16
 * units, and is painted by the switch in DrawGlyph. Later shapes cover earlier ones, so the order
 * of calls within a glyph decides what lies in front. Indices outside the list are turned away
 * before the name table is read or anything is drawn.
 */
#include "document/CommandIcons.h"
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <array>
#include <cmath>

namespace {

// Freedesktop names; empty where no standard icon fits, so the drawn one always shows.
constexpr std::array<const char*, CommandImageCount> ThemeNames = {
    "document-new",
    "document-open",
    "document-save-as",
    "edit-undo",
    "edit-redo",
    "edit-copy",
    "edit-paste",
    "insert-object",
    "edit-cut",
    "edit-delete",
    "edit-clear",
    "media-playback-start",
    "media-playback-stop",
    "",
    "preferences-system",
    "edit-select-all",
    "media-skip-backward",
    "media-skip-forward",
    "",
    "",
    "",
    "",
    "document-save",
};

// The glyphs are drawn on a 16 by 16 grid and scaled to each size.
constexpr double Grid = 16;
// QIcon shrinks a pixmap to fit a request but does not enlarge one, so the largest size here
// bounds how big a drawn icon appears.
constexpr std::array<int, 4> DrawnSizes = {16, 24, 32, 48};

const QColor Ink(48, 48, 48);
const QColor Paper(255, 255, 255);
const QColor Accent(42, 98, 184);
const QColor AccentLight(170, 200, 240);
const QColor Go(46, 154, 62);
const QColor Alarm(192, 48, 48);
const QColor Folder(232, 184, 74);
const QColor FolderEdge(138, 106, 26);
const QColor Board(170, 120, 60);

// Width is in grid units because the painter is scaled: 1.0 gives one pixel at size 16 and three
// at size 48. The round caps reach half a width past a line's ends.
QPen InkPen(const QColor& Colour, double Width = 1.0) {
    return QPen(Colour, Width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A sheet with its top right corner folded over. The fold takes 35% of the width: for w = 10 at x
// = 3, y = 1.5 it is 3.5, so the corner is cut from (9.5, 1.5) to (13, 5).
void Page(QPainter& p, double x, double y, double w, double h) {
    const double fold = w * 0.35;
    const QPolygonF sheet(
        {{x, y}, {x + w - fold, y}, {x + w, y + fold}, {x + w, y + h}, {x, y + h}});
    p.setPen(InkPen(Ink));
    p.setBrush(Paper);
    p.drawPolygon(sheet);
    p.setBrush(Qt::NoBrush);
    // The two inner edges of the flap; the cut itself is already part of the sheet's outline.
    p.drawPolyline(QPolygonF({{x + w - fold, y}, {x + w - fold, y + fold}, {x + w, y + fold}}));
}

void Triangle(QPainter& p, double left, double top, double w, double h, const QColor& Fill) {
    // darker(140) divides the colour's brightness by 1.4, so the outline of Go goes from 154 to
    // 110 and keeps its hue.
    p.setPen(InkPen(Fill.darker(140)));
    p.setBrush(Fill);
    p.drawPolygon(QPolygonF({{left, top}, {left + w, top + h / 2}, {left, top + h}}));
}

// A selected span of sound: a pale block with darker ends.
void Span(QPainter& p, double left, double right) {
    // Without a pen the block gets no outline; only its two ends are marked, by lines reaching
    // half a unit above and below it.
    p.setPen(Qt::NoPen);
    p.setBrush(AccentLight);
    p.drawRect(QRectF(left, 3, right - left, 10));
    p.setPen(InkPen(Accent, 1.2));
    p.drawLine(QPointF(left, 2.5), QPointF(left, 13.5));
    p.drawLine(QPointF(right, 2.5), QPointF(right, 13.5));
}

void ClipboardBoard(QPainter& p) {
    p.setPen(InkPen(Board.darker(150)));
    p.setBrush(Board);
    p.drawRoundedRect(QRectF(2.5, 2.5, 11, 12.5), 1.2, 1.2);
    p.setBrush(QColor(200, 200, 200));
    // The clip goes on after the board because it overlaps the board's top edge at y = 2.5.
    p.drawRect(QRectF(5.5, 1.5, 5, 2.5));
}

void Bent(QPainter& p) {
    // An arrow that turns back to the left: undo.
    QPainterPath path;
    path.moveTo(13, 13);
    // The curve ends inside the arrowhead, which is painted afterwards and hides the line's round
    // cap.
    path.cubicTo(14.5, 6, 9, 4.5, 4, 6.5);
    p.setPen(InkPen(Accent, 1.8));
    // drawPath fills an open path as if it were closed, so a brush left set would fill the bend.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(InkPen(Accent, 1.0));
    p.setBrush(Accent);
    p.drawPolygon(QPolygonF({{1.5, 7}, {6, 3}, {6.5, 10}}));
}

void SkipToStart(QPainter& p) {
    p.setPen(InkPen(Ink, 1.8));
    p.drawLine(QPointF(2.5, 3.5), QPointF(2.5, 12.5));
    p.setPen(InkPen(Go.darker(140)));
    p.setBrush(Go);
    p.drawPolygon(QPolygonF({{3.5, 8}, {9, 3.5}, {9, 12.5}}));
    // The second arrow's tip touches the base of the first at x = 9.
    p.drawPolygon(QPolygonF({{9, 8}, {14.5, 3.5}, {14.5, 12.5}}));
}

// Draws a glyph flipped left to right, so that redo and skip to end reuse the shapes of undo and
// skip to start.
void Mirrored(QPainter& p, void (*Draw)(QPainter&)) {
    p.save();
    // The move must come before the flip: together they map x to 16 - x, so a tip at 1.5 lands at
    // 14.5. The other way round everything would fall left of the pixmap.
    p.translate(Grid, 0);
    p.scale(-1, 1);
    Draw(p);
    p.restore();
}

void Gear(QPainter& p) {
    QPolygonF outline;
    constexpr int teeth = 8;
    for (int i = 0; i < teeth * 4; ++i) {
        // Steps of 11.25 degrees, four points to a tooth. The half step puts points 0 and 1 at
        // -5.625 and +5.625 degrees, which centres the first tooth on the horizontal axis.
        const double angle = (i - 0.5) * 3.14159265358979 * 2 / (teeth * 4);
        // Of each four points the first two lie on the tooth's tip and the next two in the gap.
        const double radius = (i % 4 < 2) ? 7.2 : 5.2;
        outline << QPointF(8 + radius * std::cos(angle), 8 + radius * std::sin(angle));
    }
    QPainterPath path;
    path.addPolygon(outline);
    // addPolygon leaves the outline open; without this the edge from the last point back to the
    // first would not be stroked.
    path.closeSubpath();
    // QPainterPath fills by the odd-even rule by default, so the circle inside the outline becomes
    // a hole that shows the background.
    path.addEllipse(QPointF(8, 8), 2.3, 2.3);
    p.setPen(InkPen(Ink.lighter(120)));
    p.setBrush(QColor(150, 150, 150));
    p.drawPath(path);
}

// Expects a painter already scaled to the grid. An index without a case paints nothing and leaves
// the pixmap transparent.
void DrawGlyph(QPainter& p, int ImageIndex) {
    switch (ImageIndex) {
    case NewImage:
        Page(p, 3, 1.5, 10, 13);
        p.setPen(InkPen(QColor(230, 160, 0), 1.4));
        p.drawLine(QPointF(11.5, 10), QPointF(11.5, 15));
        p.drawLine(QPointF(9, 12.5), QPointF(14, 12.5));
        break;
    case OpenImage:
        p.setPen(InkPen(FolderEdge));
        // The folder's darker back goes first; the slanted front then covers its lower part.
        p.setBrush(Folder.darker(115));
        p.drawPolygon(
            QPolygonF({{1.5, 3.5}, {6, 3.5}, {7.5, 5}, {13.5, 5}, {13.5, 13.5}, {1.5, 13.5}}));
        p.setBrush(Folder);
        p.drawPolygon(QPolygonF({{1.5, 13.5}, {4, 7.5}, {15, 7.5}, {13.5, 13.5}}));
        break;
    case SaveAsImage:
        p.setPen(InkPen(Accent.darker(150)));
        p.setBrush(Accent);
        p.drawPolygon(QPolygonF({{1.5, 1.5}, {12.5, 1.5}, {14.5, 3.5}, {14.5, 14.5}, {1.5, 14.5}}));
        p.setBrush(Paper);
        p.drawRect(QRectF(4, 1.5, 8, 5));
        p.setBrush(QColor(220, 220, 220));
        p.drawRect(QRectF(3.5, 9, 9, 5.5));
        break;
    case UndoImage:
        Bent(p);
        break;
    case RedoImage:
        Mirrored(p, Bent);
        break;
    case CopyImage:
        Page(p, 1.5, 1.5, 8.5, 10);
        Page(p, 6, 5, 8.5, 10);
        break;
    case PasteOverwriteImage:
        ClipboardBoard(p);
        Page(p, 6, 6, 8.5, 9);
        break;
    case PasteInsertImage:
        ClipboardBoard(p);
        p.setPen(InkPen(Go, 2.0));
        p.drawLine(QPointF(5, 9.5), QPointF(12.5, 9.5));
        p.setPen(InkPen(Go.darker(140)));
        p.setBrush(Go);
        // The head is painted last and covers the rounded end of the shaft, which stops at x =
        // 12.5.
        p.drawPolygon(QPolygonF({{15, 9.5}, {11, 6}, {11, 13}}));
        break;
    case CutImage:
        p.setPen(InkPen(Ink, 1.4));
        // The blades mirror each other about x = 8 and cross there; each starts at the top of the
        // ring on its own side.
        p.drawLine(QPointF(5.5, 10), QPointF(11, 1.5));
        p.drawLine(QPointF(10.5, 10), QPointF(5, 1.5));
        p.setPen(InkPen(Alarm.darker(120), 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(4.5, 12.2), 2.3, 2.3);
        p.drawEllipse(QPointF(11.5, 12.2), 2.3, 2.3);
        break;
    case DeleteImage:
        p.setPen(InkPen(Alarm, 2.6));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
        break;
    case ClearImage:
        // An eraser over a flat line: the span becomes silence.
        p.setPen(InkPen(Accent, 1.2));
        p.drawLine(QPointF(1, 14.5), QPointF(15, 14.5));
        p.setPen(InkPen(Ink));
        p.setBrush(QColor(240, 150, 160));
        p.drawPolygon(QPolygonF({{2, 10}, {9, 3}, {14, 8}, {7, 15}}));
        p.setBrush(Paper);
        // The eraser's white end reuses the corners (2, 10) and (7, 15), and its other two corners
        // lie on the long edges of the pink shape.
        p.drawPolygon(QPolygonF({{2, 10}, {5, 7}, {10, 12}, {7, 15}}));
        break;
    case PlayImage:
        Triangle(p, 4, 2.5, 9, 11, Go);
        break;
    case StopImage:
        p.setPen(InkPen(Alarm.darker(140)));
        p.setBrush(Alarm);
        p.drawRect(QRectF(3.5, 3.5, 9, 9));
        break;
    case PlaySelectionImage:
        Span(p, 1.5, 14.5);
        Triangle(p, 5, 4.5, 6.5, 7, Go);
        break;
    case OptionsImage:
        Gear(p);
        break;
    case SelectRangeImage: {
        QPen dashed = InkPen(Accent, 1.2);
        dashed.setStyle(Qt::DashLine);
        // InkPen's round caps would lengthen each dash by half a width at both ends and narrow the
        // gaps.
        dashed.setCapStyle(Qt::FlatCap);
        p.setPen(dashed);
        p.setBrush(AccentLight);
        p.drawRect(QRectF(2.5, 3.5, 11, 9));
        p.setPen(InkPen(Ink, 1.2));
        p.drawLine(QPointF(8, 1.5), QPointF(8, 14.5));
        p.drawLine(QPointF(6.5, 1.5), QPointF(9.5, 1.5));
        p.drawLine(QPointF(6.5, 14.5), QPointF(9.5, 14.5));
        break;
    }
    case ToStartImage:
        SkipToStart(p);
        break;
    case ToEndImage:
        Mirrored(p, SkipToStart);
        break;
    case IntroToSelectionImage: // play, then the span it stops at
        Span(p, 9.5, 14.5);
        // The tip ends at 8.5, one unit short of the span.
        Triangle(p, 1.5, 3.5, 7, 9, Go);
        break;
    case IntroFromSelectionStartImage: // play from the span's start
        Span(p, 3.5, 14.5);
        Triangle(p, 4.5, 3.5, 7, 9, Go);
        break;
    case IntroToSelectionEndImage: // play up to the span's end
        Span(p, 1.5, 12.5);
        Triangle(p, 5, 3.5, 7, 9, Go);
        break;
    case SaveProjectImage: // a disk whose label holds tracks: the document, not its mix
        p.setPen(InkPen(Go.darker(160)));
        p.setBrush(Go.darker(110));
        p.drawPolygon(QPolygonF({{1.5, 1.5}, {12.5, 1.5}, {14.5, 3.5}, {14.5, 14.5}, {1.5, 14.5}}));
        p.setBrush(Paper);
        p.drawRect(QRectF(3.5, 6.5, 9, 8));
        p.setPen(InkPen(Accent, 1.2));
        for (const double y : {8.5, 10.5, 12.5})
            p.drawLine(QPointF(5, y), QPointF(11, y));
        p.setPen(InkPen(Ink));
        p.setBrush(QColor(220, 220, 220));
        p.drawRect(QRectF(5, 1.5, 6, 3.5));
        break;
    case IntroFromSelectionImage: // the span, then play after it
        Span(p, 1.5, 6.5);
        Triangle(p, 7.5, 3.5, 7, 9, Go);
        break;
    default:
        break;
    }
}

QPixmap DrawnPixmap(int ImageIndex, int Size) {
    QPixmap pixmap(Size, Size);
    // A new QPixmap has undefined contents, so it is cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Grid is a double, so size 24 scales by 1.5 and not by a truncated 1.
    p.scale(Size / Grid, Size / Grid);
    DrawGlyph(p, ImageIndex);
    return pixmap;
}

// Keeps both NoImage (-1) and CommandImageCount (23) out; CommandIcon relies on it before indexing
// ThemeNames.
bool InList(int ImageIndex) {
    return ImageIndex >= 0 && ImageIndex < CommandImageCount;
}

} // namespace

QIcon DrawnCommandIcon(int ImageIndex) {
    QIcon icon;
    if (!InList(ImageIndex)) return icon;
    // The pixmaps are painted anew at each call; nothing is cached here.
    for (int size : DrawnSizes)
        icon.addPixmap(DrawnPixmap(ImageIndex, size));
    return icon;
}

QIcon CommandIcon(int ImageIndex) {
    if (!InList(ImageIndex)) return QIcon();
    const QString name = QString::fromLatin1(ThemeNames[static_cast<size_t>(ImageIndex)]);
    // The theme is asked first because fromTheme returns a null icon for a name it lacks, which
    // would leave the command without a picture.
    if (!name.isEmpty() && QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    return DrawnCommandIcon(ImageIndex);
}
