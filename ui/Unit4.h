#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The edit dialog for a snipe already on the service: maximum bid, group, offsets and comment;
// the item id is shown only. "Update" hands the item id and the edited values to the main
// window, whose change thread deletes the old snipe and adds the edited one. The time left and
// how long editing is still possible are written by the main window's clock.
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

    // The item id of the snipe the dialog was opened on, taken when it opened; empty while it
    // is closed. The table may be rebuilt while the dialog is open: this, not a row, is the
    // snipe "Update" changes.
    const std::string& editedItemId() const { return m_itemId; }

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

private:
    std::string m_itemId;
};

extern TForm4* Form4;
