/*
 * Draws button pictures kept as strips of equal images. TButtonGlyph cuts the image for the
 * enabled state out of the strip and masks the colour of its lower-left pixel. The speed button
 * paints that pixmap and its caption itself, while the push button hands it to QPushButton as an
 * icon that is rebuilt whenever the enabled state changes. MakeDisabledGlyphs turns single square
 * pictures into two-image strips, the picture and a grey copy, so a disabled button shows that
 * copy instead of the style's greying.
 */
#include "app/controls/GlyphButtons.h"

#include <qdrawutil.h>

#include <QBitmap>
#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace {

// Room between the picture and the caption.
constexpr int GlyphSpacing = 4;

QPixmap WithSeeThroughCorner(const QImage& image) {
    QPixmap pixmap = QPixmap::fromImage(image);
    if (image.isNull()) return pixmap;
    // The mask comes from every pixel of the lower-left pixel's colour, wherever it lies in the
    // image.
    const QRgb corner = image.pixel(0, image.height() - 1);
    pixmap.setMask(QBitmap::fromImage(image.createMaskFromColor(corner, Qt::MaskInColor)));
    return pixmap;
}

}  // namespace

// ---- TButtonGlyph ----

QImage TButtonGlyph::ImageFor(bool enabled) const {
    if (FGlyph.isNull()) return {};
    // Each image is the strip's width over the count: a 32x16 strip of two gives 16-pixel images,
    // and a disabled button gets x 16..31.
    const int width = FGlyph.width() / FNumGlyphs;
    const int index = (!enabled && FNumGlyphs >= 2) ? 1 : 0;
    return FGlyph.copy(index * width, 0, width, FGlyph.height());
}

QPixmap TButtonGlyph::PixmapFor(bool enabled, const QWidget* button) const {
    QPixmap pixmap = WithSeeThroughCorner(ImageFor(enabled));
    // Only a single image is greyed by the style; a strip of two already holds its disabled look.
    if (!enabled && FNumGlyphs < 2 && !pixmap.isNull()) {
        QStyleOption option;
        option.initFrom(button);
        pixmap = button->style()->generatedIconPixmap(QIcon::Disabled, pixmap, &option);
    }
    return pixmap;
}

// ---- TSpeedButton ----

TSpeedButton::TSpeedButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    // Repaints as the pointer enters and leaves, which the flat frame needs.
    setAttribute(Qt::WA_Hover);
}

void TSpeedButton::SetGlyph(QImage glyph) {
    FGlyph.SetGlyph(std::move(glyph));
    update();
}

void TSpeedButton::SetNumGlyphs(int count) {
    FGlyph.SetNumGlyphs(count);
    update();
}

QSize TSpeedButton::sizeHint() const {
    const QImage image = FGlyph.ImageFor(true);
    const QSize caption = text().isEmpty() ? QSize() : fontMetrics().size(Qt::TextShowMnemonic, text());
    const int gap = (!image.isNull() && !caption.isEmpty()) ? GlyphSpacing : 0;
    // Picture, gap and caption side by side plus 8 pixels each way: a 16x16 picture and a 40x14
    // caption give 68x24.
    return {image.width() + gap + caption.width() + 8, std::max(image.height(), caption.height()) + 8};
}

void TSpeedButton::PaintFrame(QPainter& painter) {
    const bool down = isDown() || isChecked();
    if (!down && !(isEnabled() && underMouse())) return;  // flat: a frame only under the pointer
    qDrawShadePanel(&painter, rect(), palette(), down, 1);
}

void TSpeedButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintFrame(painter);

    const QPixmap picture = FGlyph.PixmapFor(isEnabled(), this);
    const QString caption = text();
    const QSize textSize = caption.isEmpty() ? QSize() : fontMetrics().size(Qt::TextShowMnemonic, caption);
    const int gap = (!picture.isNull() && !caption.isEmpty()) ? GlyphSpacing : 0;
    const int pictureWidth = picture.isNull() ? 0 : picture.width();
    const int contentWidth = pictureWidth + gap + textSize.width();
    const int offset = isDown() ? 1 : 0;
    // The content is centred and, while held down, moved 1 pixel right and down: width 68 and
    // content 60 give x = 4, or 5 when pressed.
    int x = (width() - contentWidth) / 2 + offset;
    const int centreY = height() / 2 + offset;

    if (!picture.isNull()) {
        painter.drawPixmap(x, centreY - picture.height() / 2, picture);
        x += pictureWidth + gap;
    }
    if (!caption.isEmpty()) {
        const QRect textRect(x, centreY - textSize.height() / 2, textSize.width(), textSize.height());
        style()->drawItemText(&painter, textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, palette(),
                              isEnabled(), caption, QPalette::ButtonText);
    }
}

// ---- TBitBtn ----

TBitBtn::TBitBtn(QWidget* parent) : QPushButton(parent) {}

void TBitBtn::SetGlyph(QImage glyph) {
    FGlyph.SetGlyph(std::move(glyph));
    UpdateIcon();
}

void TBitBtn::SetNumGlyphs(int count) {
    FGlyph.SetNumGlyphs(count);
    UpdateIcon();
}

void TBitBtn::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    // The icon holds the pixmap of one state only, so a change of the enabled state must rebuild
    // it.
    if (event->type() == QEvent::EnabledChange) UpdateIcon();
}

void TBitBtn::UpdateIcon() {
    const QPixmap picture = FGlyph.PixmapFor(isEnabled(), this);
    QIcon icon;
    // The icon's own disabled look must not grey the picture a second time.
    icon.addPixmap(picture, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    setIcon(icon);
    // The icon is drawn at the picture's own size.
    setIconSize(picture.size());
}

// ---- disabled glyphs ----

int GreyLevel(QRgb pixel) {
    const int mean = (qRed(pixel) + qGreen(pixel) + qBlue(pixel)) / 3;
    // Half the mean plus 96: a pixel (200, 100, 0) has mean 100 and becomes 146.
    return mean / 2 + 96;
}

namespace {

bool TakeGlyph(QObject* element, QImage& glyph) {
    if (auto* speedButton = qobject_cast<TSpeedButton*>(element)) {
        glyph = speedButton->Glyph();
        return true;
    }
    if (auto* bitButton = qobject_cast<TBitBtn*>(element)) {
        glyph = bitButton->Glyph();
        return true;
    }
    return false;
}

void GiveGlyph(QObject* element, QImage glyph) {
    if (auto* speedButton = qobject_cast<TSpeedButton*>(element)) {
        speedButton->SetGlyph(std::move(glyph));
        speedButton->SetNumGlyphs(2);
    } else if (auto* bitButton = qobject_cast<TBitBtn*>(element)) {
        bitButton->SetGlyph(std::move(glyph));
        bitButton->SetNumGlyphs(2);
    }
}

void MakeGrey(QImage& image) {
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y) {
            const int grey = GreyLevel(image.pixel(x, y));
            // Every pixel of the see-through colour becomes one grey, which is then the copy's
            // lower-left pixel, so the copy keeps its see-through area (shared by any colour of
            // the same mean).
            image.setPixel(x, y, qRgb(grey, grey, grey));
        }
}

// The glyph and its grey copy side by side. A button without a picture has
// an empty glyph, which is square too: it gets an empty double picture.
QImage WithGreyCopy(QImage glyph) {
    const int side = glyph.width();
    if (side == 0) return {};
    glyph = glyph.convertToFormat(QImage::Format_RGB32);
    QImage both(2 * side, side, QImage::Format_RGB32);
    {
        QPainter painter(&both);
        painter.drawImage(0, 0, glyph);
        MakeGrey(glyph);
        painter.drawImage(side, 0, glyph);
    }
    return both;
}

}  // namespace

void MakeDisabledGlyphs(const std::vector<QObject*>& buttons) {
    for (QObject* element : buttons) {
        QImage glyph;
        if (!TakeGlyph(element, glyph)) return;
        // A two-image strip is twice as wide as high, so a button that already has one stops the
        // loop here.
        if (glyph.width() != glyph.height()) return;
        GiveGlyph(element, WithGreyCopy(std::move(glyph)));
    }
}
