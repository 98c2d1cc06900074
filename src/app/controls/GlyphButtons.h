#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QPushButton>
#include <vector>

// A button picture: NumGlyphs equal images side by side. With two, the
// left one shows while the button is enabled and the right one while it is
// disabled. The colour of an image's lower-left pixel is see-through.
class TButtonGlyph {
public:
    const QImage& Glyph() const { return FGlyph; }
    void SetGlyph(QImage glyph) { FGlyph = std::move(glyph); }
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int count) { FNumGlyphs = count < 1 ? 1 : count; }

    // The image the button shows in that state.
    QImage ImageFor(bool enabled) const;
    // The same, ready to draw: see-through colour masked out; a single
    // image is greyed by the style while disabled.
    QPixmap PixmapFor(bool enabled, const QWidget* button) const;

private:
    QImage FGlyph;
    int FNumGlyphs = 1;
};

// A flat tool button with a picture and an optional caption. It never takes
// the focus, so a field keeps its typed text while the button is pressed.
class TSpeedButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget* parent = nullptr);

    const QImage& Glyph() const { return FGlyph.Glyph(); }
    void SetGlyph(QImage glyph);
    int NumGlyphs() const { return FGlyph.NumGlyphs(); }
    void SetNumGlyphs(int count);
    // The image shown now, by the enabled state.
    QImage CurrentImage() const { return FGlyph.ImageFor(isEnabled()); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintFrame(QPainter& painter);

    TButtonGlyph FGlyph;
};

// A push button with a picture, shown by the same rules.
class TBitBtn : public QPushButton {
    Q_OBJECT
public:
    explicit TBitBtn(QWidget* parent = nullptr);

    const QImage& Glyph() const { return FGlyph.Glyph(); }
    void SetGlyph(QImage glyph);
    int NumGlyphs() const { return FGlyph.NumGlyphs(); }
    void SetNumGlyphs(int count);
    QImage CurrentImage() const { return FGlyph.ImageFor(isEnabled()); }

protected:
    void changeEvent(QEvent* event) override;

private:
    void UpdateIcon();

    TButtonGlyph FGlyph;
};

// Gives each listed button a two-image glyph: its own picture on the left
// and a grey copy on the right, shown while the button is disabled. Stops
// quietly at the first element that is no picture button or whose glyph is
// not square; that one and the rest keep their glyphs.
void MakeDisabledGlyphs(const std::vector<QObject*>& buttons);

// The grey a pixel becomes in a disabled glyph: from 96 (black) to 223 (white).
int GreyLevel(QRgb pixel);
