#pragma once

#include <QDialog>

#include <memory>

class QFileDialog;
class QLabel;
class QProgressBar;
class QPushButton;
struct Account;
struct Endpoints;
struct UploadResult;

// The upload tool: sends a backup file of snipes to the service, showing its progress. The
// file is read and sent on the window's own upload thread, which looks for work every five
// seconds.
class BackupUploadDialog : public QDialog {
    Q_OBJECT
public:
    // Uploads to the service of `endpoints` with the login of `account`.
    BackupUploadDialog(const Account& account, const Endpoints& endpoints,
                       QWidget* parent = nullptr);
    // Stops the upload thread: a transfer under way is aborted, a wait for the window released.
    // An upload stuck where closing cannot reach it keeps what it uses (see UploadWork).
    ~BackupUploadDialog() override;

    void chooseFileAndUpload(); // "Upload": choose the file and ask for the upload
    void closeOrCancel();       // "Close" when idle, "Cancel" while an upload runs

    // Every status text of the window goes to the second panel, as plain text.
    void setStatusText(const QString& text);
    QString statusText() const;

    QPushButton* uploadButton = nullptr;      // "Upload"
    QPushButton* closeCancelButton = nullptr; // "Close" when idle, "Cancel" while an upload runs
    QProgressBar* progressBar = nullptr;
    QLabel* linesLabel = nullptr; // lines read " of " lines in the file
    QWidget* statusArea = nullptr;
    QLabel* blankStatusPanel = nullptr;
    QLabel* statusTextPanel = nullptr;
    // Made by ensureFileDialog() when a file is first chosen.
    QFileDialog* fileDialog = nullptr;
    QFileDialog* ensureFileDialog();

signals:
    // An upload has ended, whatever became of it: the list on the service may have changed.
    void uploadFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Names and descriptions for assistive technology, the tab order and the keys.
    void setUpKeyboardAndAccessibility();
    void showReady();
    // The buttons of a window with no upload under way.
    void showIdleButtons();
    // What follows every upload, on the window thread: its failure shown, the window idle,
    // uploadFinished emitted.
    void finishUpload(const UploadResult& result);

    struct UploadWork;
    struct Private;
    std::unique_ptr<Private> d;
};
