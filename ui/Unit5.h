#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

// The preferences: how often the prices are read again from eBay, for this run. Only "OK"
// applies the choice; closing the window any other way keeps the values as they were, while
// the list keeps showing the entry last selected in it.
class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);

    void Button1Click(); // "OK"

    QLabel* Label1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* Button1 = nullptr;
};

extern TForm5* Form5;
