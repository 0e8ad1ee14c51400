#pragma once

#include <QDialog>

#include <atomic>
#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The table row that the edit dialog shows, or 0 while it is closed. Written on the window
// thread when the dialog opens and closes; the clock reads it on every pass.
extern std::atomic<std::int32_t> EditRow;

// The edit dialog for a snipe already on the service: maximum bid, group, offsets and comment;
// the item id is shown only. "Update" hands the values to the main window's input row, where
// the change thread deletes the old snipe and adds the edited one. The time left and how long
// editing is still possible are written by the main window's clock.
class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);
    ~TForm4() override;

    void FormShow();
    void ComboBox1Change();
    void Button1Click(); // "Update"
    void FormClose();

    // The clock's pass: the time left, the time left to edit, and the controls locked once the
    // auction is two minutes or less from its end. `endTime` is the row's end on the service's
    // clock, `serverNow` the service's time.
    void showDeadline(std::uint32_t endTime, std::int32_t serverNow);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr; // public: the account's settings set its choices
    QComboBox* ComboBox3 = nullptr; // public: the account's settings set its choices
    QLabel* TimeToEndLabel = nullptr;
    QLabel* TimeToEdit = nullptr;
    QPushButton* Button1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};

extern TForm4* Form4;
