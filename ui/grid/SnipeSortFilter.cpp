#include "grid/SnipeSortFilter.h"

#include "grid/SnipeSortKeys.h"
#include "grid/SnipeTableModel.h"
#include "table/SnipeTable.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <utility>

namespace {

// A numeric sort key packs, from the top: one bit set for a row without a value, so that those
// rows come last in either direction; the value, turned round for a descending order; the
// model row, which breaks ties in the table's order and makes every key distinct, so that a
// plain sort of the keys is the stable sort of the rows.
constexpr int kRowBits = 12;
constexpr std::uint64_t kRowMask = (std::uint64_t{1} << kRowBits) - 1;
constexpr std::uint64_t kLargestValue = (std::uint64_t{1} << 51) - 1;
constexpr std::uint64_t kNoValue = std::uint64_t{1} << 63;
static_assert(kSnipeTableRows - 1 <= (1 << kRowBits), "every model row fits the key's row bits");

// Sorts keys that arrive in the order of their rows by the bits above the row, keeping that
// order among equal values: a radix sort by bytes from the lowest up, each pass stable, and a
// pass skipped where every key has the same byte (the upper bytes of end times a month apart).
// A sort by time left runs as the user clicks, so it must cost less than the clock's pass over
// the same rows, which a comparison sort of 4,095 keys does not.
void sortKeys(std::vector<std::uint64_t>& keys) {
    constexpr int kDigitBits = 8;
    constexpr int kDigits = (64 - kRowBits + kDigitBits - 1) / kDigitBits;
    constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
    const auto digitOf = [](std::uint64_t key, int digit) {
        return static_cast<std::size_t>(key >> (kRowBits + digit * kDigitBits)) & (kBuckets - 1);
    };
    std::vector<std::array<std::uint32_t, kBuckets>> counts(kDigits);
    for (const std::uint64_t key : keys) {
        for (int digit = 0; digit < kDigits; ++digit)
            ++counts[static_cast<std::size_t>(digit)][digitOf(key, digit)];
    }
    std::vector<std::uint64_t> sorted(keys.size());
    for (int digit = 0; digit < kDigits && !keys.empty(); ++digit) {
        auto& count = counts[static_cast<std::size_t>(digit)];
        if (count[digitOf(keys.front(), digit)] == keys.size())
            continue;
        std::uint32_t start = 0;
        for (std::uint32_t& bucket : count)
            start += std::exchange(bucket, start);
        for (const std::uint64_t key : keys)
            sorted[count[digitOf(key, digit)]++] = key;
        keys.swap(sorted);
    }
}

} // namespace

SnipeSortFilter::SnipeSortFilter(SnipeTableModel& source, QObject* parent)
    : QAbstractProxyModel(parent), m_source(source) {
    setSourceModel(&source);
    // The source only ever resets or changes cells; anything else it might announce is taken
    // as a reset too.
    connect(&source, &QAbstractItemModel::modelAboutToBeReset, this,
            &SnipeSortFilter::beginSourceChange);
    connect(&source, &QAbstractItemModel::modelReset, this, &SnipeSortFilter::endSourceChange);
    connect(&source, &QAbstractItemModel::layoutAboutToBeChanged, this,
            &SnipeSortFilter::beginSourceChange);
    connect(&source, &QAbstractItemModel::layoutChanged, this, &SnipeSortFilter::endSourceChange);
    connect(&source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            &SnipeSortFilter::beginSourceChange);
    connect(&source, &QAbstractItemModel::rowsInserted, this, &SnipeSortFilter::endSourceChange);
    connect(&source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            &SnipeSortFilter::beginSourceChange);
    connect(&source, &QAbstractItemModel::rowsRemoved, this, &SnipeSortFilter::endSourceChange);
    connect(&source, &QAbstractItemModel::columnsAboutToBeInserted, this,
            &SnipeSortFilter::beginSourceChange);
    connect(&source, &QAbstractItemModel::columnsInserted, this, &SnipeSortFilter::endSourceChange);
    connect(&source, &QAbstractItemModel::columnsAboutToBeRemoved, this,
            &SnipeSortFilter::beginSourceChange);
    connect(&source, &QAbstractItemModel::columnsRemoved, this, &SnipeSortFilter::endSourceChange);
    connect(&source, &QAbstractItemModel::dataChanged, this, &SnipeSortFilter::sourceDataChanged);
    connect(&source, &QAbstractItemModel::headerDataChanged, this,
            [this](Qt::Orientation orientation, int first, int last) {
                if (orientation == Qt::Horizontal)
                    emit headerDataChanged(orientation, first, last);
            });
    setShown(shownRows());
}

// ---- The model ------------------------------------------------------------------------------

QModelIndex SnipeSortFilter::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex SnipeSortFilter::parent(const QModelIndex&) const {
    return {};
}

int SnipeSortFilter::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

int SnipeSortFilter::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_source.columnCount();
}

bool SnipeSortFilter::hasChildren(const QModelIndex& parent) const {
    return !parent.isValid() && rowCount() > 0 && columnCount() > 0;
}

QModelIndex SnipeSortFilter::mapToSource(const QModelIndex& proxyIndex) const {
    if (!proxyIndex.isValid() || proxyIndex.model() != this || proxyIndex.row() >= rowCount())
        return {};
    return m_source.index(m_shown[static_cast<std::size_t>(proxyIndex.row())], proxyIndex.column());
}

QModelIndex SnipeSortFilter::mapFromSource(const QModelIndex& sourceIndex) const {
    if (!sourceIndex.isValid() || sourceIndex.model() != &m_source)
        return {};
    const int gridRow = gridRowOf(sourceIndex.row() + 1);
    return gridRow < 0 ? QModelIndex() : createIndex(gridRow, sourceIndex.column());
}

QVariant SnipeSortFilter::headerData(int section, Qt::Orientation orientation, int role) const {
    // The headings belong to the columns, which are never moved or hidden; the base class would
    // ask a row for them and find none once the filter hides every row.
    if (orientation == Qt::Horizontal)
        return m_source.headerData(section, orientation, role);
    const int tableRow = tableRowAt(section);
    return tableRow > 0 ? m_source.headerData(tableRow - 1, orientation, role) : QVariant();
}

int SnipeSortFilter::tableRowAt(int gridRow) const {
    if (gridRow < 0 || gridRow >= rowCount())
        return 0;
    return m_shown[static_cast<std::size_t>(gridRow)] + 1;
}

int SnipeSortFilter::gridRowOf(int tableRow) const {
    const int modelRow = tableRow - 1;
    if (modelRow < 0 || modelRow >= static_cast<int>(m_gridRows.size()))
        return -1;
    return m_gridRows[static_cast<std::size_t>(modelRow)];
}

// ---- Sorting and filtering ------------------------------------------------------------------

void SnipeSortFilter::sort(int column, Qt::SortOrder order) {
    m_sortColumn = column < 0 ? -1 : column;
    m_sortOrder = column < 0 ? Qt::AscendingOrder : order;
    if (!m_sourceChanging)
        showRows(shownRows(), VerticalSortHint);
}

void SnipeSortFilter::sortByHeading(int column) {
    if (column != m_sortColumn)
        sort(column, Qt::AscendingOrder);
    else if (m_sortOrder == Qt::AscendingOrder)
        sort(column, Qt::DescendingOrder);
    else
        sort(-1);
}

void SnipeSortFilter::setFilterText(const QString& text) {
    m_filterText = text;
    m_filterWords = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!m_sourceChanging)
        showRows(shownRows(), NoLayoutChangeHint);
}

bool SnipeSortFilter::accepts(int modelRow) const {
    if (m_filterWords.isEmpty())
        return true;
    const SnipeTable& table = m_source.table();
    const int row = modelRow + 1;
    const QString title = QString::fromStdString(table.cell(ColTitle, row));
    const QString itemId = QString::fromStdString(table.cell(ColItemId, row));
    // The side array holds the comment whether or not the grid shows its column.
    const QString comment = QString::fromStdString(table.Comments[static_cast<std::size_t>(row)]);
    return std::all_of(m_filterWords.begin(), m_filterWords.end(), [&](const QString& word) {
        return title.contains(word, Qt::CaseInsensitive) ||
               itemId.contains(word, Qt::CaseInsensitive) ||
               comment.contains(word, Qt::CaseInsensitive);
    });
}

std::vector<int> SnipeSortFilter::shownRows() const {
    const int rows = m_source.rowCount();
    std::vector<int> shown;
    shown.reserve(static_cast<std::size_t>(std::max(rows, 0)));
    for (int row = 0; row < rows; ++row) {
        if (accepts(row))
            shown.push_back(row);
    }
    orderRows(shown);
    return shown;
}

namespace {

std::uint64_t numericKey(const SnipeTable& table, int column, Qt::SortOrder order, int modelRow) {
    const std::optional<std::uint64_t> value = numericSortKey(table, column, modelRow + 1);
    const std::uint64_t row = static_cast<std::uint64_t>(modelRow);
    if (!value)
        return kNoValue | row;
    const std::uint64_t ordered =
        order == Qt::AscendingOrder ? *value : kLargestValue - std::min(*value, kLargestValue);
    return ordered << kRowBits | row;
}

// Strictly before in the text order; empty cells after every text in either direction.
bool textBefore(const SnipeTable& table, int column, Qt::SortOrder order, int a, int b) {
    const std::string& left = table.cell(column, a + 1);
    const std::string& right = table.cell(column, b + 1);
    if (left.empty() || right.empty())
        return !left.empty() && right.empty();
    const int compared = compareNaturally(left, right);
    return order == Qt::AscendingOrder ? compared < 0 : compared > 0;
}

} // namespace

void SnipeSortFilter::orderRows(std::vector<int>& rows) const {
    // Rows arrive in the table's order, which is the order when unsorted.
    if (m_sortColumn < 0)
        return;
    const SnipeTable& table = m_source.table();
    if (isNumericSortColumn(m_sortColumn)) {
        std::vector<std::uint64_t> keys;
        keys.reserve(rows.size());
        for (const int row : rows)
            keys.push_back(numericKey(table, m_sortColumn, m_sortOrder, row));
        sortKeys(keys);
        for (std::size_t i = 0; i < keys.size(); ++i)
            rows[i] = static_cast<int>(keys[i] & kRowMask);
        return;
    }
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        return textBefore(table, m_sortColumn, m_sortOrder, a, b);
    });
}

bool SnipeSortFilter::comesBefore(int a, int b) const {
    if (m_sortColumn < 0)
        return a < b;
    const SnipeTable& table = m_source.table();
    if (isNumericSortColumn(m_sortColumn))
        return numericKey(table, m_sortColumn, m_sortOrder, a) <
               numericKey(table, m_sortColumn, m_sortOrder, b);
    if (textBefore(table, m_sortColumn, m_sortOrder, a, b))
        return true;
    return !textBefore(table, m_sortColumn, m_sortOrder, b, a) && a < b;
}

bool SnipeSortFilter::shownInOrder(int gridRow) const {
    const auto at = [this](int row) { return m_shown[static_cast<std::size_t>(row)]; };
    if (gridRow > 0 && !comesBefore(at(gridRow - 1), at(gridRow)))
        return false;
    return gridRow + 1 >= rowCount() || comesBefore(at(gridRow), at(gridRow + 1));
}

void SnipeSortFilter::setShown(std::vector<int> rows) {
    m_shown = std::move(rows);
    m_gridRows.assign(static_cast<std::size_t>(std::max(m_source.rowCount(), 0)), -1);
    for (std::size_t gridRow = 0; gridRow < m_shown.size(); ++gridRow)
        m_gridRows[static_cast<std::size_t>(m_shown[gridRow])] = static_cast<int>(gridRow);
}

void SnipeSortFilter::showRows(std::vector<int> rows, LayoutChangeHint hint) {
    if (rows == m_shown)
        return;
    emit layoutAboutToBeChanged({}, hint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> modelRows;
    modelRows.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before)
        modelRows.push_back(
            index.row() < rowCount() ? m_shown[static_cast<std::size_t>(index.row())] : -1);
    setShown(std::move(rows));
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const int gridRow =
            gridRowOf(modelRows[static_cast<std::size_t>(i)] + 1); // -1 for a lost row
        after.append(gridRow < 0 ? QModelIndex() : createIndex(gridRow, before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, hint);
}

// ---- What the source tells ------------------------------------------------------------------

void SnipeSortFilter::beginSourceChange() {
    if (m_sourceChanging)
        return;
    m_sourceChanging = true;
    beginResetModel();
}

void SnipeSortFilter::endSourceChange() {
    if (!m_sourceChanging)
        return;
    m_sourceChanging = false;
    setShown(shownRows());
    endResetModel();
}

void SnipeSortFilter::sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                        const QList<int>& roles) {
    if (m_sourceChanging || !topLeft.isValid() || !bottomRight.isValid())
        return;
    const int firstRow = topLeft.row();
    const int lastRow = std::min(bottomRight.row(), static_cast<int>(m_gridRows.size()) - 1);
    int firstShown = INT_MAX;
    int lastShown = -1;
    for (int row = firstRow; row <= lastRow; ++row) {
        const int gridRow = m_gridRows[static_cast<std::size_t>(row)];
        if (gridRow < 0)
            continue;
        firstShown = std::min(firstShown, gridRow);
        lastShown = std::max(lastShown, gridRow);
    }
    if (lastShown >= 0)
        emit dataChanged(index(firstShown, topLeft.column()),
                         index(lastShown, bottomRight.column()), roles);

    const auto touches = [&](int column) {
        return column >= topLeft.column() && column <= bottomRight.column();
    };
    const bool filterRead = !m_filterWords.isEmpty() &&
                            (touches(ColItemId) || touches(ColTitle) || touches(ColComment));
    // The time left is ordered by the end time, which only a rebuild changes.
    bool outOfOrder = false;
    if (m_sortColumn >= 0 && m_sortColumn != ColTimeToEnd && touches(m_sortColumn)) {
        for (int row = firstRow; row <= lastRow && !outOfOrder; ++row) {
            const int gridRow = m_gridRows[static_cast<std::size_t>(row)];
            outOfOrder = gridRow >= 0 && !shownInOrder(gridRow);
        }
    }
    if (filterRead || outOfOrder)
        showRows(shownRows(), filterRead ? NoLayoutChangeHint : VerticalSortHint);
}
