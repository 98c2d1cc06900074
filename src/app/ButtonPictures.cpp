/*
 * Draws the main window's button pictures in code and makes masked pixmaps from them. Each picture
 * function starts from Blank, so every pixel it does not paint keeps the see-through colour.
 * SeeThroughPixmap then optionally stretches a picture and masks that colour out.
 */
#include "app/ButtonPictures.h"

#include <QBitmap>
#include <QPainter>
#include <QPolygon>

namespace {

// A blank picture in the see-through colour and a painter on it. Drawing is
// not smoothed: a blended edge would leave a pink fringe once the
// see-through colour is masked out.
QImage Blank(int size) {
    // The format has no alpha channel, so the see-through colour and the mask are the only
    // transparency.
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(SeeThroughColor);
    return image;
}

void FillRect(QPainter& p, int x, int y, int w, int h, QColor fill, QColor edge) {
    p.setPen(edge);
    p.setBrush(fill);
    // Outlining at w - 1 by h - 1 makes the shape cover exactly w by h pixels. For example,
    // FillRect(6, 2, 4, 12) covers columns 6 to 9 and rows 2 to 13.
    p.drawRect(x, y, w - 1, h - 1);
}

void DrawEnvelope(QPainter& p, int x, int y, int w, int h) {
    FillRect(p, x, y, w, h, Qt::white, Qt::black);
    p.setPen(Qt::black);
    // The two flap lines run from the top corners and meet at the envelope's centre.
    p.drawLine(x, y, x + w / 2, y + h / 2);
    p.drawLine(x + w - 1, y, x + w / 2, y + h / 2);
}

void DrawArrow(QPainter& p, const QPolygon& shape, QColor fill) {
    p.setPen(Qt::black);
    p.setBrush(fill);
    p.drawPolygon(shape);
}

}  // namespace

QImage AddPicture() {
    QImage image = Blank(16);
    QPainter p(&image);
    // The two bars cross to make the plus: a vertical one in columns 6 to 9 and a horizontal one
    // in rows 6 to 9.
    FillRect(p, 6, 2, 4, 12, QColor(0, 160, 0), QColor(0, 80, 0));
    FillRect(p, 2, 6, 12, 4, QColor(0, 160, 0), QColor(0, 80, 0));
    p.setPen(QColor(0, 160, 0));
    // Paints the 2 by 2 centre where the bars cross in the fill colour.
    p.drawLine(7, 7, 8, 7);
    p.drawLine(7, 8, 8, 8);
    return image;
}

QImage DeletePicture() {
    QImage image = Blank(16);
    QPainter p(&image);
    // A 3-pixel pen; without smoothing, its edges stay hard against the see-through colour.
    p.setPen(QPen(QColor(200, 0, 0), 3));
    p.drawLine(4, 4, 11, 11);
    p.drawLine(11, 4, 4, 11);
    return image;
}

QImage SaveAttachPicture() {
    QImage image = Blank(16);
    QPainter p(&image);
    // A dark blue body, a white label near the top, and a grey shutter with a dark blue slot
    // below.
    FillRect(p, 1, 1, 14, 14, QColor(0, 0, 128), Qt::black);
    FillRect(p, 4, 2, 8, 5, Qt::white, Qt::white);
    FillRect(p, 4, 10, 8, 4, QColor(192, 192, 192), QColor(192, 192, 192));
    FillRect(p, 9, 11, 2, 2, QColor(0, 0, 128), QColor(0, 0, 128));
    return image;
}

// An arrow pointing right, its shaft from x to x + 6 and its head to x + 12,
// centred on row y.
QPolygon RightArrow(int x, int y) {
    // RightArrow(18, 18) gives a shaft in columns 18 to 24 and rows 15 to 21, and a head from row
    // 11 to row 25 with its tip at (30, 18), inside 32 pixels.
    return QPolygon({QPoint(x, y - 3), QPoint(x + 6, y - 3), QPoint(x + 6, y - 7), QPoint(x + 12, y),
                     QPoint(x + 6, y + 7), QPoint(x + 6, y + 3), QPoint(x, y + 3)});
}

QImage SendPicture() {
    QImage image = Blank(32);
    QPainter p(&image);
    // The outgoing arrow starts at column 18, over the envelope's right part (columns 1 to 22),
    // and points out past it.
    DrawEnvelope(p, 1, 8, 22, 16);
    DrawArrow(p, RightArrow(18, 18), QColor(0, 160, 0));
    return image;
}

QImage GetPicture() {
    QImage image = Blank(32);
    QPainter p(&image);
    // Here the envelope sits at columns 9 to 30, and the arrow from column 1 points into it.
    DrawEnvelope(p, 9, 8, 22, 16);
    DrawArrow(p, RightArrow(1, 18), QColor(0, 0, 200));
    return image;
}

QImage ShowLogPicture() {
    QImage image = Blank(24);
    QPainter p(&image);
    FillRect(p, 4, 1, 16, 22, Qt::white, Qt::black);
    p.setPen(QColor(0, 0, 128));
    // Lines at rows 5, 8, 11, 14 and 17; odd rows end at column 16 and even rows at 14, giving a
    // ragged margin.
    for (int y = 5; y <= 18; y += 3) p.drawLine(7, y, y % 2 ? 16 : 14, y);
    return image;
}

QImage FlagPicture() {
    QImage image = Blank(48);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    const QColor stripes[] = {Qt::white, QColor(0, 57, 166), QColor(213, 43, 30)};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(stripes[i]);
        // The stripes fill rows 12 to 35; the rows above and below, including the lower-left
        // pixel, stay see-through.
        p.drawRect(0, 12 + i * 8, 48, 8);
    }
    return image;
}

QPixmap SeeThroughPixmap(const QImage& picture, QSize size) {
    // A default QSize is invalid, so the picture is used as is. FastTransformation copies pixels
    // without blending.
    const QImage shown = size.isValid() ? picture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation) : picture;
    QPixmap pixmap = QPixmap::fromImage(shown);
    pixmap.setMask(QBitmap::fromImage(shown.createMaskFromColor(SeeThroughColor, Qt::MaskInColor)));
    return pixmap;
}
