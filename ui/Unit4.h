#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The edit dialog for a snipe already on the service: maximum bid, group, offsets and comment;
// the item id is shown only. The time left and how long editing is still possible are written
// by the main window's clock.
class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);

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
};

extern TForm4* Form4;
