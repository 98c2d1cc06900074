#pragma once

#include <QAbstractScrollArea>
#include <cstddef>

class TLogText;
class QTextLayout;

// A read-only view of the work log. It converts and lays out only the lines
// on screen, wraps long lines at its width and scrolls by log lines. It
// learns of new lines only when told (Refresh), never per line appended.
class TLogView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TLogView(const TLogText& text, QWidget* parent = nullptr);

    // Takes in the lines appended or removed since the last call and scrolls
    // to the end of the log when its length changed.
    void Refresh();
    // The number of log lines the view knows of.
    std::size_t ShownLineCount() const { return FShownLineCount; }
    // The log lines the last paint drew: the first and one past the last.
    std::size_t FirstPaintedLine() const { return FPaintedFirst; }
    std::size_t EndPaintedLine() const { return FPaintedEnd; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    std::size_t LineCount() const;
    QString LineText(std::size_t index) const;
    int TextWidth() const;
    // Lays the line out at the view's width; returns its height.
    int LayOut(QTextLayout& layout) const;
    int LineHeight(std::size_t index) const;
    // The top line that shows the end of the log as its last line.
    int LastTopLine() const;
    void UpdateScrollRange();

    const TLogText& FText;
    std::size_t FShownLineCount = 0;
    std::size_t FPaintedFirst = 0;
    std::size_t FPaintedEnd = 0;
};
