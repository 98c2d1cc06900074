/*
 * Builds a flat, report-style list on QTreeWidget, with header sections sized from the column
 * descriptions and not reacting to clicks. The widget's own selection signal is forwarded as
 * SelectItem. AppendItem creates TListItem rows carrying a byte string, and ItemAt casts top-level
 * rows back to TListItem, so that cast relies on every row having been added through AppendItem.
 */
#include "app/controls/ListView.h"

#include <QHeaderView>

TListView::TListView(const std::vector<TListColumn>& columns, bool multiSelect, QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setSortingEnabled(false);
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    setAllColumnsShowFocus(true);

    // The column count is set before the labels, so each caption in the list gets its own section.
    setColumnCount(static_cast<int>(columns.size()));
    QStringList captions;
    for (const auto& column : columns) captions << column.Caption;
    setHeaderLabels(captions);
    header()->setSectionsClickable(false);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        // Interactive lets the user drag a section's width, starting from the width given for its
        // column.
        header()->setSectionResizeMode(i, QHeaderView::Interactive);
        setColumnWidth(i, columns[static_cast<std::size_t>(i)].Width);
    }

    HideSelectionWithoutFocus();
    // Forwards the tree's selection change, which fires for selecting and deselecting alike, as
    // SelectItem.
    connect(this, &QTreeWidget::itemSelectionChanged, this, &TListView::SelectItem);
}

void TListView::HideSelectionWithoutFocus() {
    // An unfocused list draws with the inactive colours, a disabled one
    // (which cannot have the focus either) with the disabled colours.
    QPalette colours = palette();
    // The Active group is left alone, so the selection shows only while the list has the focus. In
    // the other two groups, selected rows take the plain background and text colours.
    for (auto group : {QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Highlight, colours.color(group, QPalette::Base));
        colours.setColor(group, QPalette::HighlightedText, colours.color(group, QPalette::Text));
    }
    setPalette(colours);
}

int TListView::SelectedItemCount() const { return static_cast<int>(selectedItems().size()); }

void TListView::RemoveSelectedItems() {
    // The selection is copied before any row is deleted, because deleting an item takes it out of
    // the tree and so changes the selection while the loop runs.
    const auto selected = selectedItems();
    for (QTreeWidgetItem* item : selected) delete item;
}

TListItem* TListView::AppendItem(const QStringList& columns, std::string bytes) {
    auto* item = new TListItem(columns);
    item->Bytes = std::move(bytes);
    addTopLevelItem(item);
    return item;
}

// topLevelItem gives nullptr for a row out of range, and the cast keeps it null.
TListItem* TListView::ItemAt(int row) const { return static_cast<TListItem*>(topLevelItem(row)); }
