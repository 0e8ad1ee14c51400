#pragma once

#include "base/SharedText.h"
#include "base/ThreadComponent.h"
#include "service/AddRequest.h"
#include "table/SnipeTable.h"

#include <QMainWindow>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class GridCommentHint;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QWidget;
class QPoint;
class OperationRunner;
class OperationToken;
class SnipeTableModel;
class WindowHandOff;
enum class ServiceCommand;
struct Endpoints;
struct HttpResponse;
struct SettingsAnswer;
struct MergedList;
struct CommandValues;
enum class ServiceCommand;

// Values of the main window's unit that other windows and the workers share. Texts are guarded
// (SharedText), numbers and flags are atomics: several threads read them while one writes.
extern SharedText UserName;            // URL-encoded, as sent
extern SharedText Password;            // URL-encoded, as sent
extern SharedText EbaySite;            // host of the item pages opened in the browser
extern SharedText DefaultOffsetMain;   // "6" until the settings arrive
extern SharedText DefaultOffsetMirror; // "6" until the settings arrive
extern std::atomic<bool> IncludeComments;
extern std::atomic<bool> MirrorSubscriber;

extern std::atomic<std::int32_t> AddRequested;
extern std::atomic<std::int32_t> RefreshRequested;
extern std::atomic<std::int32_t> DeleteRequested;
extern std::atomic<std::int32_t> PurgeRequested;
extern std::atomic<std::int32_t> EditRequested;

extern std::atomic<std::int32_t> PriceRefreshInterval;
extern std::atomic<bool> VariableRefresh;
extern std::atomic<std::int32_t> LastPriceRefresh;
extern std::atomic<std::int32_t> PriceRefreshRow;
extern std::atomic<bool> PriceChanged;

// The main window: the input row, the snipe grid, the menus, the status bar and the workers
// that carry out what the buttons ask for.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Named operations (hidden buttons in the original layout), called by other code. Those
    // that take a token run inside the operation it belongs to (OperationRunner): a worker's
    // sequence passes the token its runner gave it, and so does an answer handler that starts
    // one of them on the window thread.
    void Button2Click();                               // "Refresh Prices"
    void Button3Click(const OperationToken& running);  // "Refresh Status"
    void Button5Click(const OperationToken& running);  // "Delete Selected"
    void Button7Click();                               // "GetSettings"
    void Button10Click(const OperationToken& running); // "Purge Completed"
    void DisableControlsButtonClick();
    void EnableControlsButtonClick();

    // Front halves of the visible buttons and menu items.
    void Button1Click(); // "Add"
    void Button4Click(); // "Refresh Vemlo Status"
    void Button6Click(); // "Delete"
    void Button8Click(); // "Edit"
    void PurgeCompletedAuctions1Click();
    // The imports run here from start to end; the window keeps painting while they wait.
    void ImporteBayWatchlist1Click();
    void ImportVemloWatchlist1Click();
    void ComboBox1Change();
    void MResize();

    // The grid's mouse actions: a click shows the row's comment as the grid's tooltip, a double
    // click opens the row's item page in the browser. The pointer entering the grid switches
    // the tooltip off (GridCommentHint).
    void StringGrid1Click();
    void StringGrid1DblClick();
    GridCommentHint& commentHint() const { return *m_commentHint; }

    // The edit dialog's "Update": the snipe of `itemId` is deleted and added again with
    // `values`, both as they were when "Update" was pressed; a refresh may rebuild the table
    // and the user may type in the input row before the change thread acts. When the snipe is
    // no longer in the table, says so, sends nothing and returns false.
    bool requestUpdate(const std::string& itemId, const AddInput& values);

    // Writes a status bar panel (0: price refresh, 1: service operations, 2: when the table was
    // last refreshed from the service), as plain text.
    void setStatusPanel(int panel, const QString& text);
    QString statusPanel(int panel) const;

    // The top row of the grid's selection (1 when nothing is selected, as a grid always has one).
    int selectedRow() const;
    void selectRow(int row);
    // The row of the snipe the grid's current row shows, or 0 when there is no current row or
    // it holds no snipe: what "Edit" and "Delete" act on.
    int currentSnipeRow() const;

    SnipeTable& snipeTable();
    SnipeTableModel* snipeTableModel() const { return m_model; }
    WindowHandOff& handOff() { return *m_handOff; }
    const Endpoints& endpoints() const;
    // Closing, first half: the workers are told to stop, workers waiting for the window thread
    // are released and transfers abort. Never blocks; closeEvent calls it.
    void beginShutdown();
    // Closing, second half: waits (at most 1.5 s in all) for the workers to end. Call it once
    // the window thread has left every nested loop (after the event loop, or in the destructor).
    void shutdownWorkers();

    // Controls, named as the rest of the program knows them.
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QComboBox* ComboBox3 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button6 = nullptr;
    QPushButton* Button8 = nullptr;
    QTableView* StringGrid1 = nullptr;
    QWidget* StatusBar1 = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;
    QLabel* StatusPanel2 = nullptr;
    QAction* UsernameandPassword1 = nullptr;
    QAction* Preferences1 = nullptr;
    QAction* PurgeCompletedAuctions1 = nullptr;
    QAction* UploadTool1 = nullptr;
    QAction* ImporteBayWatchlist1 = nullptr;
    QAction* ImportVemloWatchlist1 = nullptr;
    QAction* About1 = nullptr;

    // Worker bodies, each looping until its component is made inactive.
    void IdThreadComponent1Run(ThreadComponent& component); // price refresh scheduler
    void IdThreadComponent2Run(ThreadComponent& component); // add thread
    void IdThreadComponent3Run(ThreadComponent& component); // refresh thread
    void IdThreadComponent4Run(ThreadComponent& component); // change thread
    void IdThreadComponent5Run(ThreadComponent& component); // time-left clock

    // One pass of the time-left clock; runs on the window thread.
    void clockPass();
    // True once every worker has ended.
    bool workersStopped() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // The settings answer's handler; public so its rules can be tested with any answer.
    void NetHTTPRequest1RequestCompleted(const HttpResponse& response);
    // The answers of the purge and of the two imports.
    void NetHTTPRequest2RequestCompleted(const HttpResponse& response);
    void NetHTTPRequest9RequestCompleted(const HttpResponse& response);
    void NetHTTPRequest10RequestCompleted(const HttpResponse& response);

private:
    void FormCreate();
    void FormShow();
    void buildControls();
    void buildMenus();
    void applySettings(const SettingsAnswer& settings);
    void applyMergedList(const MergedList& list);
    OperationRunner& operations();
    // Sends a command that changes the list as a whole and hands its answer to `handler` on
    // the window thread; raises OperationFailed or OperationAbandoned when there is no answer.
    void sendListCommand(ServiceCommand command,
                         void (TForm1::*handler)(const HttpResponse& response));
    void importWatchlist(ServiceCommand command, const QString& statusText,
                         void (TForm1::*handler)(const HttpResponse& response));
    void clearProgressText();
    void keepInputRowWhole();
    // Hands the price pass that follows a refresh to the price scheduler's thread, so that the
    // refresh's operation, and every operation waiting for it, never waits for a page.
    void requestPricePass();

    // Adding and deleting, as the add and change threads carry them out. A change without an
    // answer ends the operation with the transport's message and `whenUnanswered` after it,
    // once `onNoAnswer` (if any) has run on the window thread.
    bool sendSnipeChange(ServiceCommand command, const CommandValues& values,
                         const std::function<bool(const HttpResponse&)>& answerHandler,
                         const std::string& whenUnanswered,
                         const std::function<void()>& onNoAnswer = {});
    bool deleteSnipe(const std::string& itemId);
    // Where an add comes from: the user's "Add", or an update whose delete the service
    // confirmed (the snipe is gone until the add goes through) or did not confirm.
    enum class AddKind { Typed, ReplacesDeleted, ReplacesUndeleted };
    void addSnipe(const OperationToken& running, const AddInput& input, AddKind kind);
    AddInput readInputRow() const;
    void writeInputRow(const AddInput& input);
    void resetInputRow();
    // The answers to the delete and the add: true when the service confirmed the change.
    bool NetHTTPRequest7RequestCompleted(const HttpResponse& response);
    // The add's answer also refreshes the table, inside the add, and gives the input row back.
    void NetHTTPRequest8RequestCompleted(const HttpResponse& response,
                                         const OperationToken& running, const AddInput& input,
                                         AddKind kind);
    // Keyboard and context menu of the grid.
    void connectGridActions();
    bool confirmDelete(const std::string& itemId, const std::string& title);
    void copyItemId(const std::string& itemId);
    void showContextMenu(const QPoint& at);
    // Keeps the grid's current row on the snipe it showed before a rebuild.
    void followCurrentSnipe(const std::string& itemId, int column);

    // Declared before `d`, so it is destroyed after the workers and the operation runner in `d`
    // that hand work through it.
    std::unique_ptr<WindowHandOff> m_handOff;
    struct Private;
    std::unique_ptr<Private> d;
    SnipeTableModel* m_model = nullptr;
    GridCommentHint* m_commentHint = nullptr;
    bool m_shownOnce = false;
};

extern TForm1* Form1;
