/*
 * Draws a TLogText as wrapped rows in a scroll area whose vertical scroll value is the first row
 * shown, counted in rows, not pixels. FRowEnds holds a running row total per line, so PlaceOfRow
 * turns a row number into a line and a row by binary search. Only rows on screen have their breaks
 * computed (cached in FRowStarts) and their bytes converted. Relayout recounts everything when the
 * font or width changes, while Refresh counts only the lines added since the last call. The
 * selection is an anchor and a cursor ordered by line, then offset, and each row is painted as an
 * unselected, a selected and an unselected piece.
 */
#include "app/controls/LogView.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <climits>

#include "app/AnsiText.h"
#include "base/LogText.h"

namespace {

// Pixels left free on every side of the text; subtracted from the width and height, and added back
// when mapping a point to a row.
constexpr int TextMargin = 2;
// Lines whose row starts are kept; more are dropped all at once.
constexpr std::size_t KeptRowStarts = 64;

// Control characters (a TAB among them) show as blanks, one byte one character.
QString DisplayText(std::string_view bytes) {
    QString text = FromAnsi(bytes);
    for (QChar& c : text)
        if (c.unicode() < 0x20) c = u' ';
    return text;
}

TLogRows::TAdvances AdvancesOf(const QFont& font) {
    const QFontMetricsF metrics(font);
    TLogRows::TAdvances advances{};
    // Each byte value is measured alone, through the same conversion used for drawing, so a
    // control byte gets a blank's width.
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        advances[b] = static_cast<float>(metrics.horizontalAdvance(DisplayText(std::string_view(&byte, 1))));
    }
    return advances;
}

}  // namespace

// The view keeps only a reference to text, so the text must outlive the view.
TLogView::TLogView(const TLogText& text, QWidget* parent) : QAbstractScrollArea(parent), FText(text) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setCursor(Qt::IBeamCursor);
    // One arrow step scrolls one row, since the scroll value counts rows.
    verticalScrollBar()->setSingleStep(1);
    // Rows are measured by the width of each character alone: no kerning
    // between them when they are drawn.
    QFont unkerned = font();
    unkerned.setKerning(false);
    setFont(unkerned);
    // Counts the rows of the lines already in the log at the initial width; resizeEvent recounts
    // once the real width differs.
    Relayout();
}

void TLogView::Refresh() {
    const std::size_t count = FText.LineCount();
    const std::size_t known = FRowEnds.size();
    if (count < known) {
        // The log was cleared.
        FRowEnds.clear();
        FRowStarts.clear();
        ClearSelection();
    }
    // Counts only the lines past those already counted, so lines appended between calls cost their
    // own length, not the log's.
    CountRowsFrom(FRowEnds.size());
    UpdateScrollRange();
    // Any change in line count, clearing included, jumps to the last page; an unchanged count
    // keeps the user's scroll position.
    if (count != known) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    viewport()->update();
}

// Bounded by both counts, so painting and hit-testing never reach a line the text no longer has or
// one that has not been counted yet.
std::size_t TLogView::LineCount() const { return std::min(FRowEnds.size(), FText.LineCount()); }

std::string_view TLogView::Line(std::size_t index) const { return FText.LineAt(index); }

// At least 1, so the wrap width stays positive even in a collapsed viewport.
int TLogView::TextWidth() const { return std::max(1, viewport()->width() - 2 * TextMargin); }

int TLogView::RowHeight() const { return std::max(1, fontMetrics().height()); }

int TLogView::VisibleRows() const { return std::max(1, (viewport()->height() - 2 * TextMargin) / RowHeight()); }

void TLogView::Relayout() {
    // Remembered so that resizeEvent can skip the recount when only the height changes.
    FLaidOutWidth = TextWidth();
    FRows = TLogRows(AdvancesOf(font()), static_cast<float>(FLaidOutWidth));
    FRowEnds.clear();
    FRowStarts.clear();
    CountRowsFrom(0);
}

// Expects FRowEnds to hold exactly firstLine entries, so RowCount is the total before firstLine.
// Example: lines of 1, 3 and 2 rows give FRowEnds 1, 4, 6.
void TLogView::CountRowsFrom(std::size_t firstLine) {
    const std::size_t count = FText.LineCount();
    std::uint64_t rows = RowCount();
    for (std::size_t line = firstLine; line < count; ++line) {
        rows += FRows.CountRows(Line(line));
        FRowEnds.push_back(rows);
    }
}

void TLogView::UpdateScrollRange() {
    QScrollBar* bar = verticalScrollBar();
    const std::uint64_t visible = static_cast<std::uint64_t>(VisibleRows());
    // The last value leaves a full page on screen; e.g. 100 rows with 30 visible give the range
    // 0..70. The slider is int, hence the cap at INT_MAX.
    const std::uint64_t last = RowCount() > visible ? RowCount() - visible : 0;
    bar->setRange(0, static_cast<int>(std::min<std::uint64_t>(last, INT_MAX)));
    bar->setPageStep(VisibleRows());
}

TLogView::TRowPlace TLogView::PlaceOfRow(std::uint64_t row) const {
    const auto end = std::upper_bound(FRowEnds.begin(), FRowEnds.end(), row);
    const auto line = static_cast<std::size_t>(end - FRowEnds.begin());
    const std::uint64_t before = line == 0 ? 0 : FRowEnds[line - 1];
    return {line, static_cast<std::size_t>(row - before)};
}

std::size_t TLogView::RowsOf(std::size_t line) const {
    return static_cast<std::size_t>(FRowEnds[line] - (line == 0 ? 0 : FRowEnds[line - 1]));
}

// The map keeps references to its entries across insertions, but the wholesale clear at
// KeptRowStarts entries ends them, so a caller must use the result before the next lookup.
const std::vector<std::uint32_t>& TLogView::RowStartsOf(std::size_t line) const {
    const auto found = FRowStarts.find(line);
    if (found != FRowStarts.end()) return found->second;
    if (FRowStarts.size() >= KeptRowStarts) FRowStarts.clear();
    return FRowStarts.emplace(line, FRows.RowStarts(Line(line))).first->second;
}

TLogView::TRowSpan TLogView::SpanOf(std::size_t line, std::size_t row) const {
    const std::size_t length = Line(line).size();
    // Single-row lines, most of a log, never have their row starts computed.
    if (RowsOf(line) == 1) return {0, length};
    const std::vector<std::uint32_t>& starts = RowStartsOf(line);
    return {starts[row], row + 1 < starts.size() ? starts[row + 1] : length};
}

TLogView::TRowSpan TLogView::SelectedPart(std::size_t line) const {
    const TLogPosition start = SelectionStart();
    const TLogPosition end = SelectionEnd();
    if (!HasSelection() || line < start.Line || line > end.Line) return {0, 0};
    return {line == start.Line ? start.Offset : 0, line == end.Line ? end.Offset : Line(line).size()};
}

void TLogView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setFont(font());
    const int bottom = viewport()->height();
    // The first row shown may lie inside a line; Row is reset after that line, so only the first
    // line painted starts part-way.
    TRowPlace place = PlaceOfRow(static_cast<std::uint64_t>(verticalScrollBar()->value()));
    FPaintedFirst = FPaintedEnd = place.Line;
    int y = TextMargin;
    for (; place.Line < LineCount() && y < bottom; ++place.Line, place.Row = 0) {
        const std::size_t rows = RowsOf(place.Line);
        for (; place.Row < rows && y < bottom; ++place.Row, y += RowHeight())
            PaintRow(painter, place.Line, SpanOf(place.Line, place.Row), y);
        // A line counts as painted even when only some of its rows fit above the bottom.
        FPaintedEnd = place.Line + 1;
    }
}

void TLogView::PaintRow(QPainter& painter, std::size_t line, TRowSpan span, int y) const {
    const std::string_view text = Line(line);
    // Blanks may hang past the edge by the megabyte: draw what can be seen.
    const std::size_t end =
        std::min(span.To, FRows.OffsetAt(text, span.From, span.To, static_cast<float>(viewport()->width())) + 1);
    const TRowSpan selected = SelectedPart(line);
    // Clamping keeps the selection inside the drawn part of the row. With no selection, from and
    // to both equal span.From, so only the last piece draws.
    const std::size_t from = std::clamp(selected.From, span.From, end);
    const std::size_t to = std::clamp(selected.To, span.From, end);
    qreal x = TextMargin;
    const auto piece = [&](std::size_t a, std::size_t b, bool isSelected) {
        PaintPiece(painter, text.substr(a, b - a), x, y, isSelected);
        // Each piece advances x by the same table the wrap used, and the font is unkerned, so the
        // pieces abut where the row breaks expect.
        x += FRows.WidthOf(text, a, b);
    };
    piece(span.From, from, false);
    piece(from, to, true);
    piece(to, end, false);
    // A selected line break shows as a blank's width after the line's text.
    const bool breakSelected = HasSelection() && line >= SelectionStart().Line && line < SelectionEnd().Line;
    // Only the row that ends the line's text gets the mark; earlier rows of a wrapped line end at
    // a row break, not at the line break.
    if (breakSelected && span.To == text.size())
        painter.fillRect(QRectF(x, y, FRows.Advances()[' '], RowHeight()), palette().color(QPalette::Highlight));
}

void TLogView::PaintPiece(QPainter& painter, std::string_view bytes, qreal x, int y, bool selected) const {
    if (bytes.empty()) return;
    if (selected)
        painter.fillRect(QRectF(x, y, FRows.WidthOf(bytes, 0, bytes.size()), RowHeight()),
                         palette().color(QPalette::Highlight));
    painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    // y is the row's top, so the baseline lies one ascent lower.
    painter.drawText(QPointF(x, y + fontMetrics().ascent()), DisplayText(bytes));
}

TLogPosition TLogView::PositionAt(const QPoint& point) const {
    const std::size_t count = LineCount();
    if (count == 0) return {};
    const int dy = point.y() - TextMargin;
    // A point above the top margin maps to the row before the first one shown, so dragging upward
    // reaches above the view.
    const std::int64_t row = static_cast<std::int64_t>(verticalScrollBar()->value()) + (dy < 0 ? -1 : dy / RowHeight());
    if (row < 0) return {};
    // Below the last row, the position is the end of the last line.
    if (static_cast<std::uint64_t>(row) >= RowCount()) return {count - 1, Line(count - 1).size()};
    const TRowPlace place = PlaceOfRow(static_cast<std::uint64_t>(row));
    const TRowSpan span = SpanOf(place.Line, place.Row);
    const auto x = static_cast<float>(point.x() - TextMargin);
    return {place.Line, FRows.OffsetAt(Line(place.Line), span.From, span.To, x)};
}

QString TLogView::SelectedText() const {
    QString text;
    if (!HasSelection()) return text;
    for (std::size_t line = SelectionStart().Line; line <= SelectionEnd().Line; ++line) {
        if (line > SelectionStart().Line) text += u'\n';
        const TRowSpan part = SelectedPart(line);
        // Each part is converted without the blank substitution DisplayText makes for drawing, so
        // control bytes are copied as they are in the log.
        text += FromAnsi(Line(line).substr(part.From, part.To - part.From));
    }
    return text;
}

void TLogView::SelectAll() {
    const std::size_t count = LineCount();
    if (count == 0) return;
    // The anchor at {0,0} and the cursor at the end of the last line span the whole log.
    FAnchor = {};
    FCursor = {count - 1, Line(count - 1).size()};
    viewport()->update();
}

void TLogView::Copy() const {
    if (HasSelection()) QGuiApplication::clipboard()->setText(SelectedText());
}

// Equal anchor and cursor mean no selection.
void TLogView::ClearSelection() { FAnchor = FCursor = {}; }

void TLogView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Only a width change alters the wrapping; a height change alters just the page size and
    // range.
    if (TextWidth() != FLaidOutWidth) Relayout();
    UpdateScrollRange();
}

void TLogView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // A new font changes both the character widths and the row height, so everything is recounted.
    if (event->type() != QEvent::FontChange) return;
    Relayout();
    UpdateScrollRange();
    viewport()->update();
}

void TLogView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        Copy();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
        event->accept();
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    // The view has no caret: arrow, page, Home and End keys only scroll.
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
            // Other keys go to the base class, which may pass them on to the parent.
            QAbstractScrollArea::keyPressEvent(event);
            return;
    }
    event->accept();
}

void TLogView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    FCursor = PositionAt(event->position().toPoint());
    // Without Shift the anchor moves too, starting an empty selection; with Shift the old anchor
    // stays and the selection extends.
    if (!(event->modifiers() & Qt::ShiftModifier)) FAnchor = FCursor;
    FSelecting = true;
    viewport()->update();
}

void TLogView::ScrollTowards(const QPoint& point) {
    if (point.y() < 0) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    // Scrolls one row per move event while the pointer is above or below the viewport; holding
    // still does not scroll.
    if (point.y() >= viewport()->height()) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

void TLogView::mouseMoveEvent(QMouseEvent* event) {
    if (!FSelecting) return;
    ScrollTowards(event->position().toPoint());
    // Read after any scroll, so the position uses the new first row.
    FCursor = PositionAt(event->position().toPoint());
    viewport()->update();
}

void TLogView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !FSelecting) return;
    FSelecting = false;
    // As text boxes do under X: the selection is also the primary selection.
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The selection stays after release; only the primary selection is filled, where the platform
    // has one.
    if (HasSelection() && clipboard->supportsSelection()) clipboard->setText(SelectedText(), QClipboard::Selection);
}

QMenu* TLogView::CreateContextMenu() {
    // Parented to the view, so it is destroyed with it at the latest; contextMenuEvent also
    // deletes it on close.
    auto* menu = new QMenu(this);
    // Qt's own texts, in the system language as the text boxes show them.
    QAction* copy =
        menu->addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy"), this, [this] { Copy(); });
    copy->setShortcut(QKeySequence::Copy);
    // The enabled states reflect the selection and the log at the moment the menu is built.
    copy->setEnabled(HasSelection());
    menu->addSeparator();
    QAction* all =
        menu->addAction(QCoreApplication::translate("QWidgetTextControl", "Select All"), this, [this] { SelectAll(); });
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(LineCount() > 0);
    return menu;
}

void TLogView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = CreateContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// The base class would scroll the viewport's pixels; here the scroll value is a row number, so the
// whole viewport is repainted from it.
void TLogView::scrollContentsBy(int, int) { viewport()->update(); }
