#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The About window: logo, name, version, copyright, and the support address to write to.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr, const QString& logoPath = QString());

    // Opens a new mail to support with the program's subject.
    void mailSupport();
    void closeClicked();

    QLabel* logo = nullptr;
    QLabel* copyrightLabel = nullptr;
    QLabel* versionLabel = nullptr;
    QLabel* nameLabel = nullptr;
    QLabel* supportAddressLabel = nullptr;
    QPushButton* closeButton = nullptr;

private:
    // Names and descriptions for assistive technology, the tab order and the keys.
    void setUpKeyboardAndAccessibility();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
