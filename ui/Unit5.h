#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

// The preferences: how often the prices are read again from eBay, for this run.
class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* Button1 = nullptr;
};

extern TForm5* Form5;
