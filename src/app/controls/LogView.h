#pragma once

#include <QAbstractScrollArea>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/controls/LogRows.h"

class QMenu;
class TLogText;

// A place in the log: a line and a byte offset within it.
struct TLogPosition {
    std::size_t Line = 0;
    std::size_t Offset = 0;
    auto operator<=>(const TLogPosition&) const = default;
};

// A read-only view of the work log, as a read-only text box shows it: long
// lines wrap at its width, the user selects with the mouse (Shift extends)
// or Ctrl+A and copies with Ctrl+C or its menu. It converts and draws only the rows on
// screen; what it keeps per line is the running count of rows, found in one
// pass over the bytes with known character widths, so a line of megabytes
// costs time linear in its length and a log of a million lines stays cheap.
// It learns of new lines only when told (Refresh), never per line appended.
class TLogView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TLogView(const TLogText& text, QWidget* parent = nullptr);

    // Takes in the lines appended or removed since the last call and scrolls
    // to the end of the log when its length changed.
    void Refresh();
    // The number of log lines the view knows of.
    std::size_t ShownLineCount() const { return FRowEnds.size(); }
    // The rows all known lines take at the view's width.
    std::uint64_t RowCount() const { return FRowEnds.empty() ? 0 : FRowEnds.back(); }
    // The log lines the last paint drew: the first and one past the last.
    std::size_t FirstPaintedLine() const { return FPaintedFirst; }
    std::size_t EndPaintedLine() const { return FPaintedEnd; }

    // The selection from its start to its end, in log order.
    TLogPosition SelectionStart() const { return std::min(FAnchor, FCursor); }
    TLogPosition SelectionEnd() const { return std::max(FAnchor, FCursor); }
    bool HasSelection() const { return FAnchor != FCursor; }
    // The selected text, lines separated by LF.
    QString SelectedText() const;
    void SelectAll();
    // Puts the selected text on the clipboard (nothing when none is selected).
    void Copy() const;
    // The place under a point of the viewport.
    TLogPosition PositionAt(const QPoint& point) const;
    // The menu a right click opens, as a read-only text box has it: copy and
    // select all. Owned by the view.
    QMenu* CreateContextMenu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct TRowPlace {
        std::size_t Line;
        std::size_t Row;  // within the line
    };
    // The part of a line one row shows.
    struct TRowSpan {
        std::size_t From;
        std::size_t To;
    };

    std::size_t LineCount() const;
    std::string_view Line(std::size_t index) const;
    int TextWidth() const;
    int RowHeight() const;
    int VisibleRows() const;
    // Widths and row counts follow the font and the width.
    void Relayout();
    void CountRowsFrom(std::size_t firstLine);
    void UpdateScrollRange();
    TRowPlace PlaceOfRow(std::uint64_t row) const;
    const std::vector<std::uint32_t>& RowStartsOf(std::size_t line) const;
    TRowSpan SpanOf(std::size_t line, std::size_t row) const;
    std::size_t RowsOf(std::size_t line) const;
    // The selected bytes of a line, as from..to; empty when none.
    TRowSpan SelectedPart(std::size_t line) const;
    void PaintRow(QPainter& painter, std::size_t line, TRowSpan span, int y) const;
    void PaintPiece(QPainter& painter, std::string_view bytes, qreal x, int y, bool selected) const;
    void ScrollTowards(const QPoint& point);
    void ClearSelection();

    const TLogText& FText;
    TLogRows FRows;
    // Rows taken by the lines up to each one, that one included.
    std::vector<std::uint64_t> FRowEnds;
    // Where the rows of wrapped lines begin, for the lines painted lately.
    mutable std::unordered_map<std::size_t, std::vector<std::uint32_t>> FRowStarts;
    int FLaidOutWidth = -1;
    TLogPosition FAnchor;
    TLogPosition FCursor;
    bool FSelecting = false;
    std::size_t FPaintedFirst = 0;
    std::size_t FPaintedEnd = 0;
};
