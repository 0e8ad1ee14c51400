#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The upload tool: sends a backup file of snipes to the service, showing its progress.
class TForm7 : public QDialog {
    Q_OBJECT
public:
    explicit TForm7(QWidget* parent = nullptr);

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
};

extern TForm7* Form7;
