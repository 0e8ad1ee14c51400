#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The mirror subscription offer, shown after the settings of an account without the mirror
// service have been fetched.
class TForm6 : public QDialog {
    Q_OBJECT
public:
    explicit TForm6(QWidget* parent = nullptr, const QString& logoPath = QString());

    // "Not now, continue to my account"
    void Button1Click();
    // "Subscribe via PayPal": opens the payment page for the user name typed in the
    // credentials dialog; the window stays open.
    void Button2Click();

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
};

extern TForm6* Form6;
