#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The About window: logo, name, version, copyright, and the support address to write to.
class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr, const QString& logoPath = QString());

    // Opens a new mail to support with the program's subject.
    void Label4Click();
    void Button1Click();

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* Button1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

extern TForm3* Form3;
