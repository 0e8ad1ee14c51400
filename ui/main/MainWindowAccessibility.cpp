// The main window for assistive technology and the keyboard: every control's name and
// description, the order Tab visits them in, and the keys that reach what the mouse reaches.
// None of it changes a caption: the keys are window shortcuts, not mnemonics, and none of them
// is a key the line edits use themselves (Ctrl+E, Ctrl+U and Ctrl+K edit the line on X11).

#include "main/MainWindow.h"
#include "widgets/AccessibleText.h"

#include <QAction>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>

#include <functional>

namespace {

// A shortcut of the whole window that does what `action` does, while `action` may run.
void addShortcut(QWidget* window, const QKeySequence& keys, std::function<void()> action) {
    auto* shortcut = new QShortcut(keys, window);
    QObject::connect(shortcut, &QShortcut::activated, window, std::move(action));
}

// Presses `button` when it is usable, the way a click would.
void pressIfEnabled(QPushButton* button) {
    if (button->isEnabled())
        button->click();
}

} // namespace

void MainWindow::setUpKeyboardAndAccessibility() {
    describeControl(this, windowTitle(),
                    QStringLiteral("Your snipes on Vemlo: add, edit, delete and refresh them"));

    describeControl(itemIdLabel, QStringLiteral("Item Id label"),
                    QStringLiteral("Names the item id field beside it"));
    describeControl(itemIdEdit, QStringLiteral("Item Id"),
                    QStringLiteral("The eBay item number of the snipe to add (Ctrl+N); Enter "
                                   "adds the snipe"));
    describeControl(maxBidLabel, QStringLiteral("Max Bid label"),
                    QStringLiteral("Names the maximum bid field beside it"));
    describeControl(maxBidEdit, QStringLiteral("Max Bid"),
                    QStringLiteral("The most the snipe may bid; Enter adds the snipe"));
    describeControl(groupList, QStringLiteral("Group"),
                    QStringLiteral("The snipe group of the snipe to add, or no group"));
    describeControl(mainOffsetLabel, QStringLiteral("Offset (Main) label"),
                    QStringLiteral("Names the main offset list beside it"));
    describeControl(mainOffsetList, QStringLiteral("Offset (Main)"),
                    QStringLiteral("Seconds before the auction's end the main server bids"));
    describeControl(mirrorOffsetLabel, QStringLiteral("Offset (Mirror) label"),
                    QStringLiteral("Names the mirror offset list beside it"));
    describeControl(mirrorOffsetList, QStringLiteral("Offset (Mirror)"),
                    QStringLiteral("Seconds before the auction's end the mirror server bids; "
                                   "for mirror subscribers' ungrouped snipes"));
    describeControl(commentLabel, QStringLiteral("Comment label"),
                    QStringLiteral("Names the comment field beside it"));
    describeControl(commentEdit, QStringLiteral("Comment"),
                    QStringLiteral("A note kept with the snipe to add; Enter adds the snipe"));
    describeControl(addButton, QStringLiteral("Add"),
                    QStringLiteral("Adds a snipe with the values typed in the row"));
    describeControl(editButton, QStringLiteral("Edit"),
                    QStringLiteral("Opens the chosen snipe in the edit window (F2, or Enter in "
                                   "the list)"));
    describeControl(deleteButton, QStringLiteral("Delete"),
                    QStringLiteral("Deletes the chosen snipe after asking (Delete in the list)"));
    describeControl(refreshButton, QStringLiteral("Refresh Vemlo Status"),
                    QStringLiteral("Reads the list of snipes from Vemlo again (F5)"));
    describeControl(grid, QStringLiteral("Snipes"),
                    QStringLiteral("Your snipes, one row each; a row whose high bid has passed "
                                   "its maximum bid is outbid. Enter edits the chosen snipe, "
                                   "Delete deletes it, Ctrl+O opens its item page"));
    describeControl(statusArea, QStringLiteral("Status bar"),
                    QStringLiteral("What the program is doing and has done"));
    describeControl(priceStatusPanel, QStringLiteral("Price refresh status"),
                    QStringLiteral("How the last reading of the prices from eBay went"));
    describeControl(operationStatusPanel, QStringLiteral("Operation status"),
                    QStringLiteral("How the last request to Vemlo went"));
    describeControl(refreshedStatusPanel, QStringLiteral("Last refreshed"),
                    QStringLiteral("When the list was last read from Vemlo"));

    describeControl(menuBar(), QStringLiteral("Menu bar"),
                    QStringLiteral("Settings, Tools and About; Alt with the menu's first letter "
                                   "opens it"));
    // The menus made by addMenu own the actions added to them.
    if (auto* settings = qobject_cast<QMenu*>(loginAction->parent()))
        describeControl(settings, QStringLiteral("Settings"),
                        QStringLiteral("The login (Ctrl+L) and the preferences (Ctrl+,)"));
    if (auto* tools = qobject_cast<QMenu*>(purgeAction->parent()))
        describeControl(tools, QStringLiteral("Tools"),
                        QStringLiteral("Purging ended auctions, the upload tool, the watchlist "
                                       "imports and the support folder"));

    // Left to right along the input row, the comment below it, then the buttons and the list.
    setTabOrder(itemIdEdit, maxBidEdit);
    setTabOrder(maxBidEdit, groupList);
    setTabOrder(groupList, mainOffsetList);
    setTabOrder(mainOffsetList, mirrorOffsetList);
    setTabOrder(mirrorOffsetList, commentEdit);
    setTabOrder(commentEdit, addButton);
    setTabOrder(addButton, editButton);
    setTabOrder(editButton, deleteButton);
    setTabOrder(deleteButton, refreshButton);
    setTabOrder(refreshButton, filterEdit);
    setTabOrder(filterEdit, grid);
    itemIdEdit->setFocus(Qt::OtherFocusReason);

    // Enter in a field of the input row is "Add", as in a dialog with "Add" as its default.
    for (QLineEdit* field : {itemIdEdit, maxBidEdit, commentEdit})
        connect(field, &QLineEdit::returnPressed, this, [this] { pressIfEnabled(addButton); });

    addShortcut(this, QKeySequence(Qt::CTRL | Qt::Key_N), [this] {
        itemIdEdit->setFocus(Qt::ShortcutFocusReason);
        itemIdEdit->selectAll();
    });
    addShortcut(this, QKeySequence(Qt::Key_F2), [this] { pressIfEnabled(editButton); });
    addShortcut(this, QKeySequence(Qt::Key_F5), [this] { pressIfEnabled(refreshButton); });
    // What a double click on a row does.
    addShortcut(this, QKeySequence(Qt::CTRL | Qt::Key_O), [this] {
        if (currentSnipeRow() != 0)
            openCurrentItemPage();
    });
    addShortcut(this, QKeySequence(Qt::CTRL | Qt::Key_L), [this] { loginAction->trigger(); });
    addShortcut(this, QKeySequence(Qt::CTRL | Qt::Key_Comma),
                [this] { preferencesAction->trigger(); });
    addShortcut(this, QKeySequence(Qt::Key_F1), [this] { aboutAction->trigger(); });
}
