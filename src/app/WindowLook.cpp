/*
 * Font, caption and colour helpers for the windows. FittingPixelSize measures each caption as
 * ShownCaption renders it, so the ampersands of access keys take no width. The colour setters
 * change a copy of the widget's own palette and set it back, touching only the named colour
 * groups.
 */
#include "app/WindowLook.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPalette>
#include <QWidget>

namespace {

constexpr int SmallestReadablePixelSize = 8;

constexpr QPalette::ColorGroup AllGroups[] = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};

bool AllFit(const QFont& font, const std::vector<std::pair<QString, int>>& captionsAndWidths) {
    const QFontMetrics metrics(font);
    for (const auto& [caption, width] : captionsAndWidths)
        if (metrics.horizontalAdvance(ShownCaption(caption)) > width) return false;
    return true;
}

}  // namespace

QFont SansFont(int pixelSize, bool bold) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QString ShownCaption(const QString& caption) {
    QString shown;
    shown.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // An ampersand is dropped and the character after it is kept, unless that is a second
        // ampersand: "&File" gives "File", "A&&B" gives "A&B", and a trailing ampersand vanishes.
        if (caption[i] == u'&') {
            if (i + 1 < caption.size() && caption[i + 1] == u'&') shown += u'&';
            ++i;
            if (i < caption.size() && caption[i] != u'&') shown += caption[i];
            continue;
        }
        shown += caption[i];
    }
    return shown;
}

int FittingPixelSize(const QFont& font, int nominal, const std::vector<std::pair<QString, int>>& captionsAndWidths) {
    QFont trial = font;
    int size = nominal;
    // Sizes down to 9 are measured; size 8 is returned without a test, so when nothing fits above
    // it the result is still 8, and a nominal of 8 or less comes back unchanged.
    for (; size > SmallestReadablePixelSize; --size) {
        trial.setPixelSize(size);
        if (AllFit(trial, captionsAndWidths)) break;
    }
    return size;
}

QColor clWindow() { return QApplication::palette().color(QPalette::Active, QPalette::Base); }

QColor clBtnFace() { return QApplication::palette().color(QPalette::Active, QPalette::Button); }

void SetFieldColor(QWidget* field, const QColor& color) {
    QPalette palette = field->palette();
    for (auto group : AllGroups) palette.setColor(group, QPalette::Base, color);
    field->setPalette(palette);
}

QColor FieldColor(const QWidget* field) { return field->palette().color(QPalette::Base); }

void SetFontColor(QWidget* label, const QColor& color) {
    QPalette palette = label->palette();
    // Disabled text keeps the palette's own colour.
    for (auto group : {QPalette::Active, QPalette::Inactive}) palette.setColor(group, QPalette::WindowText, color);
    label->setPalette(palette);
}

QColor FontColor(const QWidget* label) { return label->palette().color(QPalette::Active, QPalette::WindowText); }
