#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QPushButton;

// The mirror subscription offer, shown after the settings of an account without the mirror
// service have been fetched.
class SubscriptionDialog : public QDialog {
    Q_OBJECT
public:
    explicit SubscriptionDialog(QWidget* parent = nullptr, const QString& logoPath = QString());

    // Where the payment page's user name comes from: what is typed in the login dialog.
    void setTypedUserName(std::function<std::string()> typedUserName);

    // "Not now, continue to my account"
    void continueToAccount();
    // "Subscribe via PayPal": opens the payment page for the user name typed in the
    // credentials dialog; the window stays open.
    void openPaymentPage();

    QLabel* logo = nullptr;
    QLabel* headingLabel = nullptr;
    QLabel* introLabel = nullptr;
    QLabel* faultToleranceLabel = nullptr;
    QLabel* noAdsLabel = nullptr;
    QLabel* reliabilityLabel = nullptr;
    QLabel* snipeTimesLabel = nullptr;
    QLabel* csvLabel = nullptr;
    QLabel* supportUsLabel = nullptr;
    QLabel* groupsLabel = nullptr;
    QLabel* paymentPromiseLabel = nullptr;
    QPushButton* notNowButton = nullptr;
    QPushButton* subscribeButton = nullptr;

private:
    // Names and descriptions for assistive technology, the tab order and the keys.
    void setUpKeyboardAndAccessibility();

    std::function<std::string()> m_typedUserName;
};
