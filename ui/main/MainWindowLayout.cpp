// The main window's controls: where they sit, how they follow the window's size, when they
// are usable, and the input row's values.

#include "grid/GridCommentHint.h"
#include "grid/SnipeFilterBox.h"
#include "grid/SnipeGridDelegate.h"
#include "grid/SnipeSortFilter.h"
#include "grid/SnipeTableModel.h"
#include "main/MainWindow.h"
#include "main/MainWindowPrivate.h"
#include "operations/Session.h"
#include "service/AddRequest.h"
#include "table/SnipeTable.h"
#include "widgets/ChoiceLists.h"
#include "widgets/FixedLayout.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>

namespace {

// The window opens with a 934 x 487 client area below its menu bar; every control sits at a
// fixed place in it, and the grid and the status bar follow the window's size.
constexpr int kClientWidth = 934;
constexpr int kClientHeight = 487;
constexpr int kStatusBarHeight = 19;
constexpr int kStatusPanelWidth = 300;
constexpr int kGridTop = 64;
constexpr int kGridTopWithComments = 88;
// The filter box takes the top of the grid's place: the grid starts that much lower, and the
// input row and the window's size stay as they are.
constexpr int kFilterWidth = 300;
constexpr int kFilterHeight = 21;
constexpr int kFilterRowHeight = 24;
// The grid keeps these margins: 5 pixels on the left, 11 on the right, and below it room for
// the status bar.
constexpr int kGridLeft = 5;
constexpr int kGridRightMargin = 11;
constexpr int kGridBottomMargin = 25;
// The narrowest window keeps the input row's margin on its right, and the lowest one still
// shows the grid's heading and its first rows.
constexpr int kInputRowRightMargin = 8;
constexpr int kSmallestGridHeight = 100;

QPushButton* makeButton(QWidget* parent, const QString& caption, int left, int top, int width,
                        int height) {
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(left, top, width, height);
    return button;
}

} // namespace

void MainWindow::buildControls() {
    m_client = new QWidget(this);
    setCentralWidget(m_client);
    QWidget* client = m_client;

    itemIdLabel = addLabel(client, QStringLiteral("Item Id:"), 11, 22);
    itemIdEdit = new QLineEdit(client);
    itemIdEdit->setGeometry(56, 19, 105, 21);
    maxBidLabel = addLabel(client, QStringLiteral("Max Bid:"), 167, 22);
    maxBidEdit = new QLineEdit(QStringLiteral("0.00"), client);
    maxBidEdit->setGeometry(214, 19, 67, 21);
    groupList = addFixedList(client, groupChoiceList(), 287, 19, 105, 21);
    groupList->setCurrentIndex(0);
    connect(groupList, &QComboBox::currentIndexChanged, this, [this] { groupChanged(); });
    mainOffsetLabel = addLabel(client, QStringLiteral("Offset (Main):"), 408, 8);
    mainOffsetList = addFixedList(client, offsetChoiceList(), 499, 5, 98, 21);
    mainOffsetList->setCurrentIndex(-1);
    mirrorOffsetLabel = addLabel(client, QStringLiteral("Offset (Mirror):"), 408, 35);
    mirrorOffsetList = addFixedList(client, offsetChoiceList(), 499, 32, 98, 21);
    mirrorOffsetList->setCurrentIndex(-1);
    addButton = makeButton(client, QStringLiteral("Add"), 611, 17, 59, 25);
    editButton = makeButton(client, QStringLiteral("Edit"), 676, 17, 64, 25);
    deleteButton = makeButton(client, QStringLiteral("Delete"), 746, 17, 59, 25);
    refreshButton = makeButton(client, QStringLiteral("Refresh Vemlo Status"), 811, 17, 115, 25);
    connect(addButton, &QPushButton::clicked, this, [this] { addSnipeFromInputRow(); });
    connect(editButton, &QPushButton::clicked, this, [this] { editChosenSnipe(); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { deleteChosenSnipe(); });
    connect(refreshButton, &QPushButton::clicked, this, [this] { requestStatusRefresh(); });
    commentLabel = addLabel(client, QStringLiteral("Comment:"), 11, 64);
    commentLabel->hide();
    commentEdit = new QLineEdit(client);
    commentEdit->setGeometry(63, 59, 534, 21);
    commentEdit->hide();

    auto* filterBox = new SnipeFilterBox(client);
    filterBox->setGeometry(kGridLeft, kGridTop, kFilterWidth, kFilterHeight);
    filterEdit = filterBox;

    grid = new QTableView(client);
    grid->setHorizontalHeader(new SnipeGridHeader(grid));
    grid->setItemDelegate(new SnipeGridDelegate(grid));
    m_sortFilter = new SnipeSortFilter(*m_model, this);
    grid->setModel(m_sortFilter);
    grid->setGeometry(8, kGridTop + kFilterRowHeight, 918, 398 - kFilterRowHeight);
    filterBox->setEscapeTarget(grid);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setShowGrid(true);
    grid->setWordWrap(false);
    grid->setTextElideMode(Qt::ElideNone);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(18);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setMinimumSectionSize(0);
    grid->setTabKeyNavigation(false);
    m_commentHint = new GridCommentHint(grid);
    connectGridActions();

    statusArea = new QWidget(client);
    priceStatusPanel = new QLabel(statusArea);
    operationStatusPanel = new QLabel(statusArea);
    refreshedStatusPanel = new QLabel(statusArea);
    for (QLabel* panel : {priceStatusPanel, operationStatusPanel, refreshedStatusPanel}) {
        panel->setTextFormat(Qt::PlainText);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setIndent(2);
    }
    refreshedStatusPanel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void MainWindow::resizeToClientArea() {
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
}

void MainWindow::keepInputRowWhole() {
    // The input row sits at fixed places, so a narrower window would cut its buttons off.
    int right = 0;
    for (const QWidget* control : std::initializer_list<const QWidget*>{
             itemIdLabel, itemIdEdit, maxBidLabel, maxBidEdit, groupList, mainOffsetLabel,
             mainOffsetList, mirrorOffsetLabel, mirrorOffsetList, addButton, editButton,
             deleteButton, refreshButton, commentLabel, commentEdit})
        right = std::max(right, control->geometry().right() + 1);
    m_client->setMinimumSize(right + kInputRowRightMargin,
                             grid->y() + kSmallestGridHeight + kGridBottomMargin);
}

void MainWindow::showCommentRow() {
    filterEdit->move(filterEdit->x(), kGridTopWithComments);
    grid->move(grid->x(), kGridTopWithComments + kFilterRowHeight);
    commentLabel->show();
    commentEdit->show();
    keepInputRowWhole();
    layoutControls();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    layoutControls();
}

void MainWindow::layoutControls() {
    SnipeTable& table = snipeTable();
    const int columnsBefore = table.columnCount();
    if (m_session.account.includeComments.load())
        table.useCommentColumn();
    const QSize client =
        m_client != nullptr ? m_client->size() : QSize(kClientWidth, kClientHeight);
    const int gridWidth = client.width() - kGridLeft - kGridRightMargin;
    const int gridTop = grid->y();
    grid->setGeometry(kGridLeft, gridTop, std::max(gridWidth, 0),
                      std::max(client.height() - gridTop - kGridBottomMargin, 0));

    for (int column = 0; column < table.columnCount(); ++column)
        table.setCell(column, 0, SnipeTable::heading(column));
    if (columnsBefore != table.columnCount())
        m_model->tableReplaced();
    else
        emit m_model->headerDataChanged(Qt::Horizontal, 0, table.columnCount() - 1);
    const auto widths = SnipeTable::columnWidths(gridWidth, table.columnCount());
    for (int column = 0; column < table.columnCount(); ++column)
        grid->setColumnWidth(column, std::max(widths[column], 0));

    statusArea->setGeometry(0, client.height() - kStatusBarHeight, client.width(),
                            kStatusBarHeight);
    priceStatusPanel->setGeometry(0, 0, kStatusPanelWidth, kStatusBarHeight);
    operationStatusPanel->setGeometry(kStatusPanelWidth, 0, kStatusPanelWidth, kStatusBarHeight);
    refreshedStatusPanel->setGeometry(2 * kStatusPanelWidth, 0,
                                      std::max(client.width() - 2 * kStatusPanelWidth, 0),
                                      kStatusBarHeight);
}

// ---- The status bar ------------------------------------------------------------------------

void MainWindow::setStatusPanel(int panel, const QString& text) {
    (panel == 0   ? priceStatusPanel
     : panel == 1 ? operationStatusPanel
                  : refreshedStatusPanel)
        ->setText(text);
}

QString MainWindow::statusPanel(int panel) const {
    return (panel == 0   ? priceStatusPanel
            : panel == 1 ? operationStatusPanel
                         : refreshedStatusPanel)
        ->text();
}

void MainWindow::clearProgressText() {
    // A text that says work is under way ("Fetching ...") would claim so for good once the
    // work has failed; a result ("... done", an error) stays for the user to read.
    if (operationStatusPanel->text().endsWith(QStringLiteral("...")))
        setStatusPanel(1, QString());
}

// ---- The controls' state and the input row -------------------------------------------------

void MainWindow::disableControls() {
    d->focusBeforeDisable = QApplication::focusWidget();
    for (QWidget* control : std::initializer_list<QWidget*>{
             itemIdEdit, maxBidEdit, commentEdit, groupList, mainOffsetList, mirrorOffsetList,
             addButton, refreshButton, deleteButton, editButton, itemIdLabel, maxBidLabel,
             mainOffsetLabel, mirrorOffsetLabel, commentLabel})
        control->setEnabled(false);
    d->focusAfterDisable = QApplication::focusWidget();
}

void MainWindow::enableControls() {
    const bool mirror = m_session.account.mirrorSubscriber.load();
    for (QWidget* control : std::initializer_list<QWidget*>{addButton, refreshButton, deleteButton,
                                                            editButton, itemIdEdit, maxBidEdit,
                                                            commentEdit, groupList, mainOffsetList})
        control->setEnabled(true);
    if (mirror)
        mirrorOffsetList->setEnabled(true);
    itemIdLabel->setEnabled(true);
    maxBidLabel->setEnabled(true);
    mainOffsetLabel->setEnabled(true);
    if (mirror)
        mirrorOffsetLabel->setEnabled(true);
    commentLabel->setEnabled(true);
    restoreFocus();
}

void MainWindow::restoreFocus() {
    // Disabling the focused control moved the focus on (often into the grid); someone typing
    // in the input row expects to go on typing there once the operation ends.
    QWidget* before = d->focusBeforeDisable;
    const bool moved = QApplication::focusWidget() != d->focusAfterDisable.data();
    d->focusBeforeDisable = nullptr;
    d->focusAfterDisable = nullptr;
    if (before != nullptr && !moved && before->isEnabled() && before->isVisible() &&
        before->window() == this)
        before->setFocus(Qt::OtherFocusReason);
}

void MainWindow::groupChanged() {
    mirrorOffsetList->setEnabled(groupList->currentIndex() == 0 &&
                                 m_session.account.mirrorSubscriber.load());
}

AddInput MainWindow::readInputRow() const {
    AddInput input;
    input.itemId = itemIdEdit->text().toStdString();
    input.maxBid = maxBidEdit->text().toStdString();
    input.groupPosition = groupList->currentIndex();
    input.mainOffset = mainOffsetList->currentText().toStdString();
    input.mirrorOffset = mirrorOffsetList->currentText().toStdString();
    input.comment = commentEdit->text().toStdString();
    return input;
}

void MainWindow::writeInputRow(const AddInput& input) {
    // Positions, not texts, for the boxes: the edit dialog's boxes hold the same lists.
    itemIdEdit->setText(QString::fromStdString(input.itemId));
    maxBidEdit->setText(QString::fromStdString(input.maxBid));
    groupList->setCurrentIndex(input.groupPosition);
    mainOffsetList->setCurrentIndex(
        mainOffsetList->findText(QString::fromStdString(input.mainOffset)));
    mirrorOffsetList->setCurrentIndex(
        mirrorOffsetList->findText(QString::fromStdString(input.mirrorOffset)));
    commentEdit->setText(QString::fromStdString(input.comment));
}

void MainWindow::resetInputRow() {
    // The next snipe starts at its item id.
    if (d->focusBeforeDisable != nullptr && d->focusBeforeDisable->parentWidget() == m_client &&
        qobject_cast<QLineEdit*>(d->focusBeforeDisable.data()) != nullptr)
        d->focusBeforeDisable = itemIdEdit;
    itemIdEdit->clear();
    maxBidEdit->setText(QStringLiteral("0.00"));
    commentEdit->clear();
    groupList->setCurrentIndex(0);
}
