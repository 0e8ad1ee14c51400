#pragma once

#include "operations/OperationsView.h"

#include <QMainWindow>

#include <chrono>
#include <memory>
#include <string>

class AboutDialog;
class BackupUploadDialog;
class EditSnipeDialog;
class GridCommentHint;
class LoginDialog;
class PreferencesDialog;
class QAction;
class QComboBox;
class QDBusConnection;
class QLabel;
class QLineEdit;
class QPoint;
class QPushButton;
class QSystemTrayIcon;
class QTableView;
class SnipeOperations;
class SnipeSortFilter;
class SnipeTable;
class SnipeTableModel;
class SubscriptionDialog;
class WindowHandOff;
struct AddInput;
struct Endpoints;
struct HttpResponse;
struct Session;
struct SettingsAnswer;

// The main window: the input row, the snipe grid, the menus and the status bar. What the
// buttons ask of the service is carried out by the window's SnipeOperations, which report back
// through OperationsView.
class MainWindow : public QMainWindow, private OperationsView {
    Q_OBJECT
public:
    MainWindow(Session& session, const Endpoints& endpoints, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The other windows, which the menus, the settings' answer and the clock reach. Each may
    // be null (then what would reach it does nothing).
    struct Dialogs {
        LoginDialog* login = nullptr;
        AboutDialog* about = nullptr;
        EditSnipeDialog* editSnipe = nullptr;
        PreferencesDialog* preferences = nullptr;
        SubscriptionDialog* subscription = nullptr;
        BackupUploadDialog* backupUpload = nullptr;
    };
    void setDialogs(const Dialogs& dialogs);

    // Fetches the account's settings from the window thread; the window keeps painting.
    void fetchSettings();
    void disableControls();
    void enableControls() override;

    // What the buttons and menu items do. The imports run here from start to end; the window
    // keeps painting while they wait.
    void addSnipeFromInputRow();
    void requestStatusRefresh();
    void deleteChosenSnipe();
    void editChosenSnipe();
    void purgeCompletedAuctions();
    void importEbayWatchlist();
    void importVemloWatchlist();
    // Opens the folder of item pages kept for support in the desktop's file manager.
    void openSupportFolder();
    // The group list's choice: only an ungrouped snipe of a mirror subscriber has a mirror
    // offset.
    void groupChanged();
    void layoutControls();

    // The grid's mouse actions: a click shows the row's comment as the grid's tooltip, a double
    // click opens the row's item page in the browser. The pointer entering the grid switches
    // the tooltip off (GridCommentHint).
    void showCommentOfCurrentRow();
    void openCurrentItemPage();
    GridCommentHint& commentHint() const { return *m_commentHint; }
    // A click on a heading: the grid sorted by its column, then the other way round, then in
    // the service's order again. The chosen snipe stays chosen, wherever it moves.
    void sortByHeading(int column);

    // The edit dialog's "Update": the snipe of `itemId` is deleted and added again with
    // `values`, both as they were when "Update" was pressed; a refresh may rebuild the table
    // and the user may type in the input row before the change worker acts. When the snipe is
    // no longer in the table, says so, sends nothing and returns false.
    bool requestUpdate(const std::string& itemId, const AddInput& values);

    // Writes a status bar panel (0: price refresh, 1: service operations, 2: when the table was
    // last refreshed from the service), as plain text.
    void setStatusPanel(int panel, const QString& text) override;
    QString statusPanel(int panel) const;

    // Rows here are table rows (1 is the first below the headings), whatever order the grid
    // shows them in and whichever the filter hides.
    // The table row of the grid's current row (when there is none, of the grid's first row, or
    // 1 when it shows none, as a grid always has one).
    int selectedRow() const;
    // Makes table row `row` the grid's current and selected row; nothing when the filter hides
    // it.
    void selectRow(int row);
    // The row of the snipe the grid's current row shows, or 0 when there is no current row or
    // it holds no snipe: what "Edit" and "Delete" act on.
    int currentSnipeRow() const;

    SnipeTable& snipeTable();
    SnipeTableModel* snipeTableModel() const { return m_model; }
    // The grid's model: the table's rows sorted and filtered as the user asked.
    SnipeSortFilter* snipeSortFilter() const { return m_sortFilter; }
    SnipeOperations& operations();
    WindowHandOff& handOff() { return *m_handOff; }
    const Endpoints& endpoints() const { return m_endpoints; }
    // Closing, first half: the workers are told to stop, workers waiting for the window thread
    // are released and transfers abort. Never blocks; closeEvent calls it.
    void beginShutdown();
    // Closing, second half: waits (at most 1.5 s in all) for the workers to end. Call it once
    // the window thread has left every nested loop (after the event loop, or in the destructor).
    void shutdownWorkers();
    // True once every worker has ended.
    bool workersStopped() const;

    // One pass of the time-left clock; runs on the window thread.
    void clockPass() override;

    // Notifications of status changes, the tray icon and the status refresh of the program's
    // own accord (MainWindowNotifications.cpp). The notification service is the session bus's
    // unless a test gives a bus of its own.
    void setNotificationBus(const QDBusConnection& bus);
    // The preferences' choices have changed: the notifications, the tray icon and the status
    // refresh follow them.
    void desktopPreferencesChanged();
    // A notification was clicked: the window comes to the front with the snipe of `itemId`
    // chosen, its row found now; a snipe no longer listed chooses no row.
    void showSnipeOfNotification(const std::string& itemId);
    // The tray icon while it is shown; null where the desktop has no tray or the preferences
    // turned it off.
    QSystemTrayIcon* trayIcon() const;
    // The status refresh's minutes last `minute` (tests make them short); a refresh that is due
    // but held up is tried again after `retry`.
    void setStatusRefreshTiming(std::chrono::milliseconds minute, std::chrono::milliseconds retry);

    // The input row.
    QLabel* itemIdLabel = nullptr;
    QLabel* maxBidLabel = nullptr;
    QLabel* mainOffsetLabel = nullptr;
    QLabel* mirrorOffsetLabel = nullptr;
    QLabel* commentLabel = nullptr;
    QLineEdit* itemIdEdit = nullptr;
    QLineEdit* maxBidEdit = nullptr;
    QLineEdit* commentEdit = nullptr;
    QComboBox* groupList = nullptr;
    QComboBox* mainOffsetList = nullptr;
    QComboBox* mirrorOffsetList = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* refreshButton = nullptr;
    QPushButton* deleteButton = nullptr;
    QPushButton* editButton = nullptr;
    // The grid, the filter box above it and the status bar.
    QLineEdit* filterEdit = nullptr;
    QTableView* grid = nullptr;
    QWidget* statusArea = nullptr;
    QLabel* priceStatusPanel = nullptr;
    QLabel* operationStatusPanel = nullptr;
    QLabel* refreshedStatusPanel = nullptr;
    // The menus.
    QAction* loginAction = nullptr;
    QAction* preferencesAction = nullptr;
    QAction* purgeAction = nullptr;
    QAction* uploadToolAction = nullptr;
    QAction* importEbayWatchlistAction = nullptr;
    QAction* importVemloWatchlistAction = nullptr;
    QAction* openSupportFolderAction = nullptr;
    QAction* aboutAction = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // The settings answer's handler; its rules can be tested with any answer.
    void settingsAnswered(const HttpResponse& response);

private:
    void logInAtStart();
    void buildControls();
    void buildMenus();
    // Names and descriptions for assistive technology, the tab order and the window's keys
    // (MainWindowAccessibility.cpp).
    void setUpKeyboardAndAccessibility();
    // The window's size with its client area as designed, below the menu bar.
    void resizeToClientArea();
    void keepInputRowWhole();
    void restoreFocus();
    // The comment row appears, and the filter box and the grid move down to make room for it.
    void showCommentRow();
    void applySettings(const SettingsAnswer& settings);
    void importWatchlist(bool ebay);
    AddInput readInputRow() const;

    // OperationsView
    void clearProgressText() override;
    void tableAboutToBeRebuilt() override;
    void tableRebuilt() override;
    void writeInputRow(const AddInput& input) override;
    void resetInputRow() override;
    void highBidChanged(int row) override;
    void repaintGrid() override;

    // Keyboard and context menu of the grid.
    void connectGridActions();
    bool confirmDelete(const std::string& itemId, const std::string& title);
    void copyItemId(const std::string& itemId);
    void showContextMenu(const QPoint& at);
    // Keeps the grid's current row on the snipe it showed before a rebuild.
    void followCurrentSnipe(const std::string& itemId, int column);
    // The filter box's text changed.
    void filterGrid(const QString& text);
    // The table row a grid index shows, or 0; and the grid index of a table row's cell, invalid
    // when the filter hides the row.
    int tableRowOf(const QModelIndex& gridIndex) const;
    QModelIndex gridIndexOf(int tableRow, int column) const;

    // Notifications and the status refresh of the program's own accord.
    void setUpNotifications();
    void noticeTableRebuilt();
    void showTrayIcon(bool shown);
    void updateTrayTooltip();
    void checkStatusRefresh();
    bool statusRefreshMayRun();

    Session& m_session;
    const Endpoints& m_endpoints;
    Dialogs m_dialogs;
    // Declared before `d`, so it is destroyed after the workers and the operation runner in `d`
    // that hand work through it.
    std::unique_ptr<WindowHandOff> m_handOff;
    struct Private;
    std::unique_ptr<Private> d;
    SnipeTableModel* m_model = nullptr;
    SnipeSortFilter* m_sortFilter = nullptr;
    GridCommentHint* m_commentHint = nullptr;
    // The snipe that was chosen when the filter hid it: chosen again once the filter shows it.
    std::string m_choiceHiddenByFilter;
    QWidget* m_client = nullptr;
    bool m_shownOnce = false;
};
