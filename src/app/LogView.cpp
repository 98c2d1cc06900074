/*
 * Shows a TLogText as a scroll area whose vertical scroll bar value is the index of the top line.
 * Each line is laid out with QTextLayout and wrapped to the viewport width, so lines can differ in
 * height. Refresh must be called after the text changes: it takes the new line count, recomputes
 * the scroll range and jumps to the end. LastTopLine sets the range by fitting lines from the
 * bottom up, and resizing recomputes it.
 */
#include "LogView.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>

#include "Cp1251.h"
#include "LogText.h"

namespace {

constexpr int TextMargin = 2;

}  // namespace

TLogView::TLogView(const TLogText& text, QWidget* parent) : QAbstractScrollArea(parent), FText(text) {
    // With the bar always shown, the viewport width, and so every wrapped height, does not change
    // when the log grows past one page.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    // One step scrolls by one log line.
    verticalScrollBar()->setSingleStep(1);
}

void TLogView::Refresh() {
    const std::size_t count = FText.LineCount();
    const bool changed = count != FShownLineCount;
    FShownLineCount = count;
    UpdateScrollRange();
    // Jumps to the last page only when lines were added or removed; otherwise the user's position
    // is kept.
    if (changed) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    viewport()->update();
}

// The smaller count guards against a text that was cleared after the last Refresh.
std::size_t TLogView::LineCount() const { return std::min(FShownLineCount, FText.LineCount()); }

QString TLogView::LineText(std::size_t index) const {
    QString text = QString::fromStdU16String(AnsiToUnicode(FText.LineAt(index)));
    // Keep the "> " / "< " mark with what follows, so a long base64 line
    // wraps after its own characters instead of leaving the mark alone.
    if (text.size() > 2 && (text[0] == u'>' || text[0] == u'<') && text[1] == u' ') text[1] = QChar(0x00A0);
    return text;
}

int TLogView::TextWidth() const { return std::max(1, viewport()->width() - 2 * TextMargin); }

int TLogView::LayOut(QTextLayout& layout) const {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFont(font());
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(TextWidth());
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    // Rounded to whole pixels, and never less than one font line, so an empty line still takes a
    // row.
    return std::max(fontMetrics().height(), static_cast<int>(height + 0.5));
}

int TLogView::LineHeight(std::size_t index) const {
    QTextLayout layout(LineText(index));
    return LayOut(layout);
}

int TLogView::LastTopLine() const {
    const int room = viewport()->height() - 2 * TextMargin;
    std::size_t top = LineCount();
    int used = 0;
    while (top > 0) {
        const int height = LineHeight(top - 1);
        // The bottom line always counts, even when it is taller than the room. With room 100 and
        // bottom heights of 30, three lines use 90; a fourth would make 120, so the top is count -
        // 3.
        if (used > 0 && used + height > room) break;
        used += height;
        --top;
    }
    // Returns 0 when every line fits. Each call lays out lines from the end until the page is
    // full.
    return static_cast<int>(top);
}

void TLogView::UpdateScrollRange() {
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, LastTopLine());
    // A page step is measured in unwrapped lines, so wrapped lines can make a page key move by
    // less than a screen.
    bar->setPageStep(std::max(1, (viewport()->height() - 2 * TextMargin) / std::max(1, fontMetrics().height())));
}

void TLogView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const std::size_t count = LineCount();
    const int bottom = viewport()->height();
    std::size_t index = static_cast<std::size_t>(verticalScrollBar()->value());
    FPaintedFirst = index;
    int y = TextMargin;
    // Stops at the first line starting below the viewport; the last line painted may be cut off.
    for (; index < count && y < bottom; ++index) {
        QTextLayout layout(LineText(index));
        const int height = LayOut(layout);
        layout.draw(&painter, QPointF(TextMargin, y));
        y += height;
    }
    // FPaintedFirst and FPaintedEnd record the painted lines as [first, end), with end never below
    // first.
    FPaintedEnd = std::max(index, FPaintedFirst);
}

void TLogView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A new width changes the wrapping, and so the line heights and the last top line.
    UpdateScrollRange();
}

void TLogView::keyPressEvent(QKeyEvent* event) {
    QScrollBar* bar = verticalScrollBar();
    switch (event->key()) {
        case Qt::Key_Up:
            bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
            break;
        case Qt::Key_Down:
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            break;
        case Qt::Key_PageUp:
            bar->triggerAction(QAbstractSlider::SliderPageStepSub);
            break;
        case Qt::Key_PageDown:
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            break;
        case Qt::Key_Home:
            bar->triggerAction(QAbstractSlider::SliderToMinimum);
            break;
        case Qt::Key_End:
            bar->triggerAction(QAbstractSlider::SliderToMaximum);
            break;
        default:
            QAbstractScrollArea::keyPressEvent(event);
            return;
    }
    // Only the keys handled above are accepted; the others go to the base class.
    event->accept();
}

// Painting reads the scroll bar value directly, so scrolling just repaints instead of shifting
// pixels.
void TLogView::scrollContentsBy(int, int) { viewport()->update(); }
