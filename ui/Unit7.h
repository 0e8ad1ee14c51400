#pragma once

#include <QDialog>

#include <atomic>
#include <memory>

class QFileDialog;
class QLabel;
class QProgressBar;
class QPushButton;
struct UploadResult;

// Set on the window thread when the user has chosen a file; the upload thread clears it and
// runs the upload.
extern std::atomic<bool> UploadRequested;
// Set by Cancel while an upload is asked for or being read; cleared when the next upload is.
extern std::atomic<bool> UploadCancelRequested;

// The upload tool: sends a backup file of snipes to the service, showing its progress. The
// file is read and sent on the window's own upload thread, which looks for work every five
// seconds.
class TForm7 : public QDialog {
    Q_OBJECT
public:
    explicit TForm7(QWidget* parent = nullptr);
    // Stops the upload thread: a transfer under way is aborted, a wait for the window released.
    // An upload stuck where closing cannot reach it keeps what it uses (see UploadWork).
    ~TForm7() override;

    void Button1Click(); // "Upload": choose the file and ask for the upload
    void Button3Click(); // "Close" when idle, "Cancel" while an upload runs

    // Every status text of the window goes to the second panel, as plain text.
    void setStatusText(const QString& text);
    QString statusText() const;

    QPushButton* Button1 = nullptr; // "Upload"
    QPushButton* Button3 = nullptr; // "Close" when idle, "Cancel" while an upload runs
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label1 = nullptr; // lines read " of " lines in the file
    QWidget* StatusBar1 = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;
    // Made by openDialog() when a file is first chosen.
    QFileDialog* OpenDialog1 = nullptr;
    QFileDialog* openDialog();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    // The buttons of a window with no upload under way.
    void showIdleButtons();
    // What follows every upload, on the window thread: its failure shown, the window idle, the
    // main window refreshed.
    void finishUpload(const UploadResult& result);

    struct UploadWork;
    struct Private;
    std::unique_ptr<Private> d;
};

extern TForm7* Form7;
