// The main window's grid: the rows the user chooses, what the mouse and the keys do there, and
// the table's changes as the operations and the clock report them.

#include "desktop/OpenUrl.h"
#include "dialogs/EditSnipeDialog.h"
#include "grid/GridCommentHint.h"
#include "grid/GridKeyActions.h"
#include "grid/SnipeSortFilter.h"
#include "grid/SnipeTableModel.h"
#include "main/MainWindow.h"
#include "main/MainWindowPrivate.h"
#include "operations/Session.h"
#include "service/ItemPageAddress.h"
#include "table/ClockPass.h"
#include "table/SnipeTable.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>

int MainWindow::tableRowOf(const QModelIndex& gridIndex) const {
    return gridIndex.isValid() ? m_sortFilter->tableRowAt(gridIndex.row()) : 0;
}

QModelIndex MainWindow::gridIndexOf(int tableRow, int column) const {
    const int gridRow = m_sortFilter->gridRowOf(tableRow);
    return gridRow < 0 ? QModelIndex() : m_sortFilter->index(gridRow, column);
}

int MainWindow::selectedRow() const {
    if (const int row = tableRowOf(grid->currentIndex()); row > 0)
        return row;
    const int first = m_sortFilter->tableRowAt(0);
    return first > 0 ? first : 1;
}

void MainWindow::selectRow(int row) {
    if (row < 1 || row >= snipeTable().rowCount())
        return;
    if (const int gridRow = m_sortFilter->gridRowOf(row); gridRow >= 0)
        grid->selectRow(gridRow);
}

int MainWindow::currentSnipeRow() const {
    const int row = tableRowOf(grid->currentIndex());
    if (row == 0)
        return 0;
    return d->operations->table().cell(ColItemId, row).empty() ? 0 : row;
}

// ---- The table's changes -------------------------------------------------------------------

void MainWindow::tableAboutToBeRebuilt() {
    const QModelIndex current = grid->currentIndex();
    d->currentItemBeforeRebuild =
        current.isValid() ? snipeTable().cell(ColItemId, tableRowOf(current)) : std::string();
    d->currentColumnBeforeRebuild = current.isValid() ? current.column() : 0;
}

void MainWindow::tableRebuilt() {
    // The grid's model sorts and filters the new rows as it did the old ones.
    m_model->tableReplaced();
    // Old rows look like new ones; the time of the last rebuild tells them apart.
    const QDateTime now = QDateTime::currentDateTime();
    setStatusPanel(2, QStringLiteral("Updated ") + now.toString(QStringLiteral("HH:mm")));
    refreshedStatusPanel->setToolTip(QStringLiteral("Last refreshed from Vemlo on ") +
                                     now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    followCurrentSnipe(d->currentItemBeforeRebuild, d->currentColumnBeforeRebuild);
    noticeTableRebuilt();
}

void MainWindow::followCurrentSnipe(const std::string& itemId, int column) {
    const std::string chosen = itemId.empty() ? m_choiceHiddenByFilter : itemId;
    // With no snipe chosen yet the grid starts on its first row, as it always has.
    if (chosen.empty()) {
        grid->setCurrentIndex(m_sortFilter->index(0, column));
        return;
    }
    // The highlight stays with the snipe, wherever the new list or the order put it. A snipe
    // that is gone or hidden leaves no row chosen: highlighting whatever took its place would
    // let the next "Edit" or "Delete" act on a snipe the user never chose.
    const int row = snipeTable().rowOfItem(chosen);
    if (const QModelIndex shown = gridIndexOf(row, column); shown.isValid()) {
        grid->setCurrentIndex(shown);
        m_choiceHiddenByFilter.clear();
        return;
    }
    grid->selectionModel()->clear();
    // A snipe the filter hides stays chosen out of sight, and comes back chosen when the filter
    // shows it again; one that is gone is forgotten.
    m_choiceHiddenByFilter = row > 0 ? chosen : std::string();
}

void MainWindow::filterGrid(const QString& text) {
    const QModelIndex current = grid->currentIndex();
    const std::string chosen = current.isValid() ? snipeTable().cell(ColItemId, tableRowOf(current))
                                                 : m_choiceHiddenByFilter;
    const int column = current.isValid() ? current.column() : 0;
    m_sortFilter->setFilterText(text);
    if (!chosen.empty())
        followCurrentSnipe(chosen, column);
    if (grid->currentIndex().isValid())
        grid->scrollTo(grid->currentIndex());
}

void MainWindow::sortByHeading(int column) {
    m_sortFilter->sortByHeading(column);
    QHeaderView* header = grid->horizontalHeader();
    const int sortedBy = m_sortFilter->sortColumn();
    header->setSortIndicatorShown(sortedBy >= 0);
    header->setSortIndicator(sortedBy, m_sortFilter->sortOrder());
    // The chosen snipe has moved with the order; the user still sees it.
    if (grid->currentIndex().isValid())
        grid->scrollTo(grid->currentIndex());
}

void MainWindow::highBidChanged(int row) {
    m_model->cellsChanged(ColHighBid, row, row);
}

void MainWindow::repaintGrid() {
    grid->viewport()->update();
}

void MainWindow::clockPass() {
    SnipeTable& table = snipeTable();
    if (const auto changed = recountTimeLeft(table, m_session.clock.now()))
        m_model->cellsChanged(ColTimeToEnd, changed->first, changed->last);
    EditSnipeDialog* dialog = m_dialogs.editSnipe;
    if (dialog == nullptr || !dialog->isVisible())
        return;
    // Found by its item id at every pass: a rebuild while the dialog is open moves rows.
    const int editRow = table.rowOfItem(dialog->editedItemId());
    if (editRow > 0)
        dialog->showDeadline(table.EndTimes[editRow].load(), m_session.clock.now());
}

// ---- The mouse, the keys and the context menu ----------------------------------------------

void MainWindow::showCommentOfCurrentRow() {
    m_commentHint->setHint(QString::fromStdString(snipeTable().Comments[selectedRow()]));
    m_commentHint->setHintsOn(true);
}

void MainWindow::openCurrentItemPage() {
    const std::string address = itemPageAddress(m_session.account.ebaySite.get(),
                                                snipeTable().cell(ColItemId, selectedRow()));
    openUrl(QUrl::fromEncoded(QByteArray::fromStdString(address)));
}

void MainWindow::copyItemId(const std::string& itemId) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(itemId));
}

void MainWindow::connectGridActions() {
    connect(grid, &QAbstractItemView::clicked, this, [this] { showCommentOfCurrentRow(); });
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] { openCurrentItemPage(); });

    // The keys act like the buttons, and only while the buttons are usable.
    new GridKeyActions(
        grid,
        [this] {
            if (deleteButton->isEnabled())
                deleteChosenSnipe();
        },
        [this] {
            if (editButton->isEnabled())
                editChosenSnipe();
        });

    // A click on a heading sorts by its column; the heading only marks the order, which the
    // grid's model keeps.
    QHeaderView* header = grid->horizontalHeader();
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int column) { sortByHeading(column); });
    connect(filterEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { filterGrid(text); });
    auto* findShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(findShortcut, &QShortcut::activated, this, [this] {
        filterEdit->setFocus(Qt::ShortcutFocusReason);
        filterEdit->selectAll();
    });

    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { showContextMenu(at); });
}

void MainWindow::showContextMenu(const QPoint& at) {
    const QModelIndex index = grid->indexAt(at);
    if (!index.isValid())
        return;
    grid->setCurrentIndex(index);
    // The menu waits for the user while a refresh may rebuild the table: its actions reach the
    // snipe it was opened on, found again by item id, or none.
    const std::string itemId = snipeTable().cell(ColItemId, tableRowOf(index));
    if (itemId.empty())
        return;
    QMenu menu(this);
    QAction* edit = menu.addAction(QStringLiteral("Edit"));
    edit->setEnabled(editButton->isEnabled());
    QAction* remove = menu.addAction(QStringLiteral("Delete"));
    remove->setEnabled(deleteButton->isEnabled());
    menu.addSeparator();
    QAction* open = menu.addAction(QStringLiteral("Open item page"));
    QAction* copy = menu.addAction(QStringLiteral("Copy item id"));
    menu.addSeparator();
    // The headings take no focus: from the keyboard, a column is sorted from here.
    const int column = index.column();
    QAction* sort =
        menu.addAction(QStringLiteral("Sort by ") +
                       m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    QAction* chosen = menu.exec(grid->viewport()->mapToGlobal(at));
    if (chosen == nullptr)
        return;
    if (chosen == copy) {
        copyItemId(itemId);
        return;
    }
    if (chosen == sort) {
        sortByHeading(column);
        return;
    }
    // Gone, or hidden by the filter since: the menu acts on no other snipe.
    const int row = snipeTable().rowOfItem(itemId);
    if (row == 0 || m_sortFilter->gridRowOf(row) < 0)
        return;
    selectRow(row);
    if (chosen == edit)
        editChosenSnipe();
    else if (chosen == remove)
        deleteChosenSnipe();
    else if (chosen == open)
        openCurrentItemPage();
}
