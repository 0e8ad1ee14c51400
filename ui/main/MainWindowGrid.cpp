// The main window's grid: the rows the user chooses, what the mouse and the keys do there, and
// the table's changes as the operations and the clock report them.

#include "desktop/OpenUrl.h"
#include "dialogs/EditSnipeDialog.h"
#include "grid/GridCommentHint.h"
#include "grid/GridKeyActions.h"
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
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

int MainWindow::selectedRow() const {
    const QModelIndex current = grid->currentIndex();
    return current.isValid() ? current.row() + 1 : 1;
}

void MainWindow::selectRow(int row) {
    if (row >= 1 && row < snipeTable().rowCount())
        grid->selectRow(row - 1);
}

int MainWindow::currentSnipeRow() const {
    const QModelIndex current = grid->currentIndex();
    if (!current.isValid())
        return 0;
    const int row = current.row() + 1;
    return d->operations->table().cell(ColItemId, row).empty() ? 0 : row;
}

// ---- The table's changes -------------------------------------------------------------------

void MainWindow::tableAboutToBeRebuilt() {
    const QModelIndex current = grid->currentIndex();
    d->currentItemBeforeRebuild =
        current.isValid() ? snipeTable().cell(ColItemId, current.row() + 1) : std::string();
    d->currentColumnBeforeRebuild = current.isValid() ? current.column() : 0;
}

void MainWindow::tableRebuilt() {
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
    // With no snipe chosen yet the grid starts on its first row, as it always has.
    if (itemId.empty()) {
        grid->setCurrentIndex(m_model->index(0, column));
        return;
    }
    // The highlight stays with the snipe, wherever the new list put it. A snipe that is gone
    // leaves no row chosen: highlighting whatever took its place would let the next "Edit"
    // or "Delete" act on a snipe the user never chose.
    const int row = snipeTable().rowOfItem(itemId);
    if (row > 0) {
        grid->setCurrentIndex(m_model->index(row - 1, column));
        return;
    }
    grid->selectionModel()->clear();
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
    const std::string itemId = snipeTable().cell(ColItemId, index.row() + 1);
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
    QAction* chosen = menu.exec(grid->viewport()->mapToGlobal(at));
    if (chosen == nullptr)
        return;
    if (chosen == copy) {
        copyItemId(itemId);
        return;
    }
    const int row = snipeTable().rowOfItem(itemId);
    if (row == 0)
        return;
    selectRow(row);
    if (chosen == edit)
        editChosenSnipe();
    else if (chosen == remove)
        deleteChosenSnipe();
    else if (chosen == open)
        openCurrentItemPage();
}
