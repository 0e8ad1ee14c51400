#pragma once

#include <QAbstractProxyModel>
#include <QStringList>

#include <vector>

class SnipeTableModel;

// The grid's view of the snipe table: the rows the filter lets through, in the order of the
// column the user sorted by (SnipeSortKeys), or in the table's own order, the service's, when
// unsorted. Ties keep the table's order, and rows without a value in the sort column come last
// in either direction. A grid row is a row of this model; tableRowAt and gridRowOf translate
// between grid rows and table rows, which everything that acts on a snipe goes through.
//
// Neither the order nor the filter follows every change by itself: the clock rewrites the time
// left of every row each second, and a model that re-sorted on every change would sort each
// second for nothing. A rebuild of the table sorts and filters it anew; a change of cells
// re-sorts only when it puts a shown row out of order (a new high bid while sorted by high bid),
// and refilters only when it touches what the filter reads. A re-sort or a new filter is a
// layout change: the selection and the current row stay on their snipes.
//
// Not a QSortFilterProxyModel: its sort asks for two model indexes and a virtual comparison for
// every pair it compares, which for 4,095 rows costs many times the clock's pass over them. Here
// a sort by a number sorts packed keys (SnipeSortFilter.cpp).
class SnipeSortFilter : public QAbstractProxyModel {
    Q_OBJECT
public:
    explicit SnipeSortFilter(SnipeTableModel& source, QObject* parent = nullptr);

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Sorts by `column` in `order`; a column below 0 restores the table's order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // A click on a heading: its column ascending, the same heading again descending, a third
    // time the table's order again.
    void sortByHeading(int column);

    // Shows only the rows whose title, item id or comment holds every word of `text`, in any
    // case; a text of blanks shows every row.
    void setFilterText(const QString& text);
    const QString& filterText() const { return m_filterText; }

    // The table row (1 is the first below the headings) that grid row `gridRow` shows, or 0.
    int tableRowAt(int gridRow) const;
    // The grid row that shows table row `tableRow`, or -1 when the filter hides it or there is
    // no such row.
    int gridRowOf(int tableRow) const;

private:
    void beginSourceChange();
    void endSourceChange();
    void sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                           const QList<int>& roles);

    bool accepts(int modelRow) const;
    // The model rows the filter lets through, in the current order.
    std::vector<int> shownRows() const;
    void orderRows(std::vector<int>& rows) const;
    // True when model row `a` belongs before model row `b` in the current order.
    bool comesBefore(int a, int b) const;
    bool shownInOrder(int gridRow) const;
    // Puts `rows` on show as a layout change that keeps the persistent indexes (the selection,
    // the current row) on the rows they were on, or invalid when their row is no longer shown.
    void showRows(std::vector<int> rows, LayoutChangeHint hint);
    void setShown(std::vector<int> rows);

    SnipeTableModel& m_source;
    std::vector<int> m_shown;    // grid row -> model row
    std::vector<int> m_gridRows; // model row -> grid row, -1 when hidden
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QString m_filterText;
    QStringList m_filterWords;
    // True while a reset of the source is under way: the mapping waits for its end.
    bool m_sourceChanging = false;
};
