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
    const QRgb corner = image.pixel(0, image.height() - 1);
    pixmap.setMask(QBitmap::fromImage(image.createMaskFromColor(corner, Qt::MaskInColor)));
    return pixmap;
}

}  // namespace

// ---- TButtonGlyph ----

QImage TButtonGlyph::ImageFor(bool enabled) const {
    if (FGlyph.isNull()) return {};
    const int width = FGlyph.width() / FNumGlyphs;
    const int index = (!enabled && FNumGlyphs >= 2) ? 1 : 0;
    return FGlyph.copy(index * width, 0, width, FGlyph.height());
}

QPixmap TButtonGlyph::PixmapFor(bool enabled, const QWidget* button) const {
    QPixmap pixmap = WithSeeThroughCorner(ImageFor(enabled));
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
    if (event->type() == QEvent::EnabledChange) UpdateIcon();
}

void TBitBtn::UpdateIcon() {
    const QPixmap picture = FGlyph.PixmapFor(isEnabled(), this);
    QIcon icon;
    // The icon's own disabled look must not grey the picture a second time.
    icon.addPixmap(picture, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    setIcon(icon);
    setIconSize(picture.size());
}
