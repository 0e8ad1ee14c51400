// The windows as assistive technology and the keyboard meet them: every control named and
// described, the grid's cells and their outbid state readable, Tab reaching every control in
// order, Escape and Enter doing what a dialog's keys do.

#include "LoggedInProgram.h"
#include "StandinScenarios.h"
#include "desktop/OpenUrl.h"
#include "grid/SnipeSortFilter.h"
#include "grid/SnipeTableModel.h"
#include "table/BidAmount.h"
#include "widgets/ErrorBox.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTableView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace standinScenarios;

namespace {

QString describe(const QWidget* widget) {
    const QString name = widget->objectName();
    return QString::fromLatin1(widget->metaObject()->className()) +
           (name.isEmpty() ? QString() : QStringLiteral(" ") + name) + QStringLiteral(" \"") +
           widget->accessibleName() + QStringLiteral("\"");
}

// Qt's own parts of a control (a list's popup, a grid's scroll bars and header) are described
// by Qt through the control; only the control itself is the window's to describe.
bool keepsItsPartsToItself(const QWidget* widget) {
    return qobject_cast<const QAbstractScrollArea*>(widget) != nullptr ||
           qobject_cast<const QComboBox*>(widget) != nullptr ||
           qobject_cast<const QProgressBar*>(widget) != nullptr;
}

// Every control of `widget` and below that the keyboard reaches or that is on screen, and what
// assistive technology hears of it: a control lacking a name or a description is listed. A
// plain holder of other widgets is no control of its own.
void findUndescribed(QWidget* widget, QStringList& undescribed) {
    const bool focusable = (widget->focusPolicy() & Qt::TabFocus) != 0;
    const bool holder = !widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty();
    if (focusable || (widget->isVisible() && !holder)) {
        QAccessibleInterface* control = QAccessible::queryAccessibleInterface(widget);
        if (control == nullptr)
            undescribed << describe(widget) + QStringLiteral(": no interface");
        else if (control->text(QAccessible::Name).trimmed().isEmpty())
            undescribed << describe(widget) + QStringLiteral(": no name");
        else if (control->text(QAccessible::Description).trimmed().isEmpty())
            undescribed << describe(widget) + QStringLiteral(": no description");
    }
    if (keepsItsPartsToItself(widget))
        return;
    for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        findUndescribed(child, undescribed);
}

QStringList undescribedControls(QWidget* window) {
    QStringList undescribed;
    QAccessibleInterface* whole = QAccessible::queryAccessibleInterface(window);
    if (whole == nullptr || whole->text(QAccessible::Name).isEmpty() ||
        whole->text(QAccessible::Description).isEmpty())
        undescribed << describe(window) + QStringLiteral(": the window itself");
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        findUndescribed(child, undescribed);
    return undescribed;
}

// The focus chain as Tab walks it from the window's focused control, until it comes back.
std::vector<QWidget*> tabWalk(QWidget* window, std::size_t limit = 30) {
    std::vector<QWidget*> visited;
    QWidget* first = window->focusWidget();
    if (first == nullptr)
        return visited;
    visited.push_back(first);
    for (std::size_t step = 0; step < limit; ++step) {
        QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
        QWidget* now = window->focusWidget();
        if (now == first || now == nullptr)
            break;
        visited.push_back(now);
    }
    return visited;
}

QStringList names(const std::vector<QWidget*>& widgets) {
    QStringList all;
    for (const QWidget* widget : widgets)
        all << describe(widget);
    return all;
}

bool showActive(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
    // Without a window manager the platform may leave the last window active; this makes the
    // window active as a desktop would, and gives its first control the focus.
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window) && QApplication::activeWindow() == window;
}

} // namespace

class AccessibilityTest : public LoggedInProgramTest {
protected:
    // The windows a user meets, each shown as the program shows it but without its own loop.
    // (The upload tool's file dialog is Qt's own, described by Qt.)
    struct Window {
        const char* name;
        QWidget* window;
    };
    std::vector<Window> windows() {
        return {{"main window", mainWindow},
                {"credentials", loginDialog},
                {"about", aboutDialog},
                {"edit", editDialog},
                {"preferences", preferencesDialog},
                {"subscription", subscriptionDialog},
                {"upload tool", uploadDialog}};
    }

    // Shows `window` on the telescope's row (what the edit dialog opens on) and runs `check`.
    void withShown(QWidget* window, const std::function<void()>& check) {
        mainWindow->selectRow(rowOf(kTelescope));
        ASSERT_TRUE(showActive(window));
        check();
        if (window != mainWindow)
            window->hide();
    }
};

TEST_F(AccessibilityTest, EveryControlOfEveryWindowHasANameAndADescription) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    for (const Window& shown : windows()) {
        withShown(shown.window, [&] {
            EXPECT_EQ(undescribedControls(shown.window).join(QStringLiteral("\n")).toStdString(),
                      "")
                << shown.name;
        });
    }
}

TEST_F(AccessibilityTest, MenuItemsAndMenusAreNamed) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(mainWindow->menuBar());
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->childCount(), 3);
    QStringList entries;
    for (int i = 0; i < bar->childCount(); ++i)
        entries << bar->child(i)->text(QAccessible::Name);
    EXPECT_EQ(entries, QStringList({"Settings", "Tools", "About"}));
    for (QAction* entry : mainWindow->menuBar()->actions()) {
        QMenu* menu = entry->menu();
        if (menu == nullptr)
            continue;
        EXPECT_EQ(undescribedControls(menu).join("\n").toStdString(), "");
        EXPECT_FALSE(menu->accessibleDescription().isEmpty()) << menu->title().toStdString();
        for (QAction* item : menu->actions())
            EXPECT_TRUE(item->isSeparator() || !item->text().isEmpty());
    }
}

TEST_F(AccessibilityTest, MessageBoxesAreDescribedByTheirText) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    struct Box {
        const char* name;
        std::function<void()> open;
        QString text;
    };
    const Box boxes[] = {
        {"error box", [] { showErrorBox(QStringLiteral("Something went wrong.")); },
         "Something went wrong."},
        {"delete question",
         [this] {
             mainWindow->selectRow(rowOf(kTelescope));
             mainWindow->deleteChosenSnipe();
         },
         "Delete the snipe for item 110000000001?\n\nBrass telescope, 1890s"},
    };
    for (const Box& box : boxes) {
        QStringList undescribed = {QStringLiteral("no box")};
        QString description;
        QTimer::singleShot(100, [&] {
            auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (shown == nullptr)
                return;
            undescribed = undescribedControls(shown);
            description =
                QAccessible::queryAccessibleInterface(shown)->text(QAccessible::Description);
            // Escape answers as the box's safe button: "No" for a question, "OK" for an error.
            QTest::keyClick(shown, Qt::Key_Escape);
        });
        box.open();
        EXPECT_EQ(undescribed.join("\n").toStdString(), "") << box.name;
        EXPECT_EQ(description, box.text) << box.name;
    }
    // The question was answered "No": the telescope is still there.
    EXPECT_EQ(requests.remove.load(), 0);
    EXPECT_GT(rowOf(kTelescope), 0);
}

TEST_F(AccessibilityTest, TheGridTellsEachCellsTextColumnAndOutbidState) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(mainWindow->grid);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->text(QAccessible::Name), "Snipes");
    EXPECT_TRUE(grid->text(QAccessible::Description).contains("outbid"));
    QAccessibleTableInterface* cells = grid->tableInterface();
    ASSERT_NE(cells, nullptr);
    SnipeTable& table = mainWindow->snipeTable();
    ASSERT_EQ(cells->rowCount(), table.rowCount() - 1);
    ASSERT_EQ(cells->columnCount(), table.columnCount());
    EXPECT_EQ(cells->columnDescription(ColMaxBid), "Max Bid");

    // High bid against maximum bid, as the delegate colours them.
    struct Case {
        const char* highBid;
        const char* maxBid;
        bool outbid;
    };
    const Case cases[] = {
        {"12.50", "10.00", true},     {"10.00", "10.00", false}, {"", "10.00", false},
        {"1,234.56", "100.00", true}, {"12,50", "12.00", true},  {"5.00", "", false},
    };
    const int row = rowOf(kTelescope);
    ASSERT_GT(row, 0);
    for (const Case& c : cases) {
        table.setCell(ColHighBid, row, c.highBid);
        table.setCell(ColMaxBid, row, c.maxBid);
        // As a price pass reports a new high bid: the cells change, the rows stay.
        mainWindow->snipeTableModel()->cellsChanged(ColHighBid, row, row);
        mainWindow->snipeTableModel()->cellsChanged(ColMaxBid, row, row);
        ASSERT_EQ(isOutbid(c.highBid, c.maxBid), c.outbid) << c.highBid << " " << c.maxBid;
        for (int column = 0; column < table.columnCount(); ++column) {
            QAccessibleInterface* cell = cells->cellAt(row - 1, column);
            ASSERT_NE(cell, nullptr);
            const std::string& text = table.cell(column, row);
            EXPECT_EQ(cell->text(QAccessible::Name).toStdString(), text.empty() ? "empty" : text);
            const QString expected = QString::fromStdString(table.cell(column, 0)) +
                                     QStringLiteral(" of item ") + kTelescope +
                                     (c.outbid ? QStringLiteral(", outbid") : QString());
            EXPECT_EQ(cell->text(QAccessible::Description), expected)
                << c.highBid << " " << c.maxBid << " column " << column;
        }
        EXPECT_EQ(mainWindow->snipeTableModel()
                      ->index(row - 1, ColTitle)
                      .data(SnipeTableModel::OutbidRole)
                      .toBool(),
                  c.outbid);
    }
    // A new high bid changes the whole row's state, so every cell of the row is told.
    QSignalSpy changed(mainWindow->snipeTableModel(), &QAbstractItemModel::dataChanged);
    mainWindow->snipeTableModel()->cellsChanged(ColHighBid, row, row);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), mainWindow->snipeTableModel()->index(row - 1, 0));
    EXPECT_EQ(changed[0][1].toModelIndex(),
              mainWindow->snipeTableModel()->index(row - 1, table.columnCount() - 1));
}

TEST_F(AccessibilityTest, TabReachesEveryEnabledControlInOrder) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    struct Case {
        const char* name;
        QWidget* window;
        std::vector<QWidget*> order;
    };
    MainWindow* m = mainWindow;
    const Case cases[] = {
        {"main window",
         m,
         {m->itemIdEdit, m->maxBidEdit, m->groupList, m->mainOffsetList, m->mirrorOffsetList,
          m->commentEdit, m->addButton, m->editButton, m->deleteButton, m->refreshButton,
          m->filterEdit, m->grid}},
        {"credentials",
         loginDialog,
         {loginDialog->userNameEdit, loginDialog->passwordEdit, loginDialog->rememberCheck,
          loginDialog->okButton}},
        {"about", aboutDialog, {aboutDialog->closeButton, aboutDialog->supportAddressLabel}},
        // The item id is shown only, so Tab passes it by; the dialog opens on the maximum bid.
        {"edit",
         editDialog,
         {editDialog->maxBidEdit, editDialog->groupList, editDialog->mainOffsetList,
          editDialog->mirrorOffsetList, editDialog->commentEdit, editDialog->updateButton}},
        {"preferences",
         preferencesDialog,
         {preferencesDialog->intervalList, preferencesDialog->statusRefreshList,
          preferencesDialog->notificationsCheck, preferencesDialog->okButton}},
        {"subscription",
         subscriptionDialog,
         {subscriptionDialog->notNowButton, subscriptionDialog->subscribeButton}},
        {"upload tool",
         uploadDialog,
         {uploadDialog->uploadButton, uploadDialog->closeCancelButton}},
    };
    m->itemIdEdit->setFocus();
    for (const Case& c : cases) {
        withShown(c.window, [&] {
            EXPECT_EQ(names(tabWalk(c.window)).join("\n").toStdString(),
                      names(c.order).join("\n").toStdString())
                << c.name;
        });
    }
}

TEST_F(AccessibilityTest, EscapeClosesEveryDialogWithoutActing) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    const int interval = prices.intervalSeconds.load();
    const Window dialogs[] = {{"credentials", loginDialog},
                              {"about", aboutDialog},
                              {"edit", editDialog},
                              {"preferences", preferencesDialog},
                              {"subscription", subscriptionDialog},
                              {"upload tool", uploadDialog}};
    for (const Window& dialog : dialogs) {
        withShown(dialog.window, [&] {
            if (dialog.window == preferencesDialog)
                preferencesDialog->intervalList->setCurrentIndex(9);
            QTest::keyClick(dialog.window->focusWidget(), Qt::Key_Escape);
            EXPECT_FALSE(dialog.window->isVisible()) << dialog.name;
        });
    }
    EXPECT_EQ(prices.intervalSeconds.load(), interval);
    EXPECT_EQ(requests.update.load(), 0);
    QTest::qWait(1200); // more than the change thread's poll
    EXPECT_TRUE(apiQueries().empty());
}

TEST_F(AccessibilityTest, EnterPressesEachDialogsDefaultButton) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    struct Case {
        const char* name;
        QWidget* window;
        QPushButton* button;
    };
    const Case cases[] = {
        {"credentials", loginDialog, loginDialog->okButton},
        {"about", aboutDialog, aboutDialog->closeButton},
        {"edit", editDialog, editDialog->updateButton},
        {"preferences", preferencesDialog, preferencesDialog->okButton},
        {"subscription", subscriptionDialog, subscriptionDialog->notNowButton},
        {"upload tool", uploadDialog, uploadDialog->uploadButton},
    };
    // The upload's file dialog runs a loop of its own: it is closed from inside it.
    QTimer closeFileDialog;
    closeFileDialog.setInterval(50);
    QObject::connect(&closeFileDialog, &QTimer::timeout, [this] {
        if (uploadDialog->fileDialog != nullptr && uploadDialog->fileDialog->isVisible())
            uploadDialog->fileDialog->reject();
    });
    closeFileDialog.start();
    for (const Case& c : cases) {
        if (c.window == loginDialog) {
            loginDialog->userNameEdit->setText(kUser);
            loginDialog->passwordEdit->setText(kPassword);
        }
        withShown(c.window, [&] {
            EXPECT_TRUE(c.button->isDefault()) << c.name;
            QSignalSpy pressed(c.button, &QPushButton::clicked);
            QTest::keyClick(c.window->focusWidget(), Qt::Key_Return);
            EXPECT_EQ(pressed.count(), 1) << c.name;
        });
        QTRY_VERIFY_WITH_TIMEOUT(requests.update.load() == 0 && inputRowEnabled(), kWait);
    }
    // Enter in the edit dialog sent the snipe unchanged, as "Update" does.
    EXPECT_GT(rowOf(kTelescope), 0);
    EXPECT_EQ(account.userName.get(), kUser);
}

TEST_F(AccessibilityTest, TheWindowsKeysReachWhatTheMouseReaches) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    std::vector<QByteArray> opened;
    setUrlOpener([&opened](const QUrl& url) {
        opened.push_back(url.toEncoded());
        return true;
    });
    // The desktop's own action back however the test ends.
    const std::unique_ptr<void, void (*)(void*)> restoreOpener(&opened,
                                                               [](void*) { setUrlOpener({}); });
    ASSERT_TRUE(showActive(mainWindow));
    mainWindow->selectRow(rowOf(kTelescope));
    mainWindow->refreshButton->setFocus();

    // Ctrl+N: to the item id field, its text chosen for typing over.
    mainWindow->itemIdEdit->setText(QStringLiteral("123"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), mainWindow->itemIdEdit);
    EXPECT_EQ(mainWindow->itemIdEdit->selectedText(), "123");

    // Ctrl+O: the chosen snipe's item page, as a double click opens it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].contains(kTelescope)) << opened[0].toStdString();

    // The windows the menus and buttons open; the edit dialog and About run loops of their own.
    struct Case {
        const char* keys;
        QKeyCombination combination;
        QDialog* window;
    };
    const Case cases[] = {
        {"Ctrl+L", Qt::CTRL | Qt::Key_L, loginDialog},
        {"Ctrl+,", Qt::CTRL | Qt::Key_Comma, preferencesDialog},
        {"F1", QKeyCombination(Qt::Key_F1), aboutDialog},
        {"F2", QKeyCombination(Qt::Key_F2), editDialog},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(showActive(mainWindow));
        bool shown = false;
        QTimer::singleShot(100, [&] {
            shown = c.window->isVisible();
            c.window->reject();
        });
        QTest::keyClick(QApplication::focusWidget(), c.combination.key(),
                        c.combination.keyboardModifiers());
        QTRY_VERIFY_WITH_TIMEOUT(!c.window->isVisible(), kWait);
        EXPECT_TRUE(shown) << c.keys;
    }

    // F5: the list read again.
    ASSERT_TRUE(showActive(mainWindow));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    waitForControls(requests.refresh);
    EXPECT_EQ(queriesAfterLogin(), refreshQueries());

    // The support address in About: Enter on it writes to support.
    ASSERT_TRUE(showActive(aboutDialog));
    QTest::keyClick(aboutDialog->focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(aboutDialog->focusWidget(), aboutDialog->supportAddressLabel);
    QTest::keyClick(aboutDialog->focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(aboutDialog->isVisible());
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_TRUE(opened[1].startsWith("mailto:")) << opened[1].toStdString();
    aboutDialog->hide();
}

// The menu key opens the grid's menu on the current row (a desktop puts a keyboard's menu at
// the focused widget's cursor rectangle, the current cell for a grid), and the menu is worked
// with the arrows and Enter.
TEST_F(AccessibilityTest, TheMenuKeyOpensTheGridsMenuOnTheCurrentRow) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_TRUE(showActive(mainWindow));
    const int watch = rowOf(kWatch);
    ASSERT_GT(watch, 1);
    mainWindow->selectRow(watch);
    mainWindow->grid->setFocus();
    QGuiApplication::clipboard()->clear();
    QString offered;
    QTimer::singleShot(100, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr)
            return;
        for (QAction* action : menu->actions())
            offered += action->text() + QStringLiteral("|");
        // Up from no choice is the last entry, "Sort by ..."; once more is "Copy item id".
        QTest::keyClick(menu, Qt::Key_Up);
        QTest::keyClick(menu, Qt::Key_Up);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    const QPoint at = mainWindow->grid->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, at, mainWindow->grid->mapToGlobal(at));
    QApplication::sendEvent(mainWindow->grid, &menuKey);
    const QString column =
        mainWindow->snipeSortFilter()
            ->headerData(mainWindow->grid->currentIndex().column(), Qt::Horizontal, Qt::DisplayRole)
            .toString();
    EXPECT_EQ(offered, "Edit|Delete||Open item page|Copy item id||Sort by " + column + "|");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kWatch);
    EXPECT_EQ(mainWindow->currentSnipeRow(), watch);
}
