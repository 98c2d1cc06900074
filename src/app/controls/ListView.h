#pragma once

#include <QTreeWidget>
#include <string>
#include <vector>

// A row of a list view. Besides the texts of its columns it may carry one
// further string that no column shows, kept as bytes (a fetched message's
// raw text, a file's path): it is never turned into display text.
class TListItem : public QTreeWidgetItem {
public:
    explicit TListItem(const QStringList& columns) : QTreeWidgetItem(columns) {}
    std::string Bytes;
};

struct TListColumn {
    QString Caption;
    int Width;
};

// A report-style list: fixed columns, whole-row selection, no sorting, no
// editing in place, headers that do not react to clicks, and a selection
// that is hidden while the list has no focus. It raises SelectItem whenever
// a row becomes selected and whenever one stops being selected.
class TListView : public QTreeWidget {
    Q_OBJECT
public:
    TListView(const std::vector<TListColumn>& columns, bool multiSelect, QWidget* parent = nullptr);

    int SelectedItemCount() const;
    void RemoveSelectedItems();
    // Adds a row at the end; the list owns it.
    TListItem* AppendItem(const QStringList& columns, std::string bytes = {});
    TListItem* ItemAt(int row) const;

signals:
    void SelectItem();

private:
    void HideSelectionWithoutFocus();
};
