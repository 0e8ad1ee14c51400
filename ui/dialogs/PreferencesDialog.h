#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
struct DesktopPreferences;
struct PriceCycle;

// The preferences, for this run: how often the prices are read again from eBay, whether status
// changes are shown as desktop notifications (with the tray icon), and how often the status is
// refreshed without being asked. Only "OK" applies the choices; closing the window any other
// way keeps the values as they were, while the controls keep showing what was last chosen in
// them.
class PreferencesDialog : public QDialog {
    Q_OBJECT
public:
    PreferencesDialog(PriceCycle& prices, DesktopPreferences& desktop, QWidget* parent = nullptr);

    void applyChoice(); // "OK"

    QLabel* intervalLabel = nullptr;
    QComboBox* intervalList = nullptr;
    QLabel* statusRefreshLabel = nullptr;
    QComboBox* statusRefreshList = nullptr;
    QCheckBox* notificationsCheck = nullptr;
    QPushButton* okButton = nullptr;

signals:
    // "OK" has written the choices; whoever acts on them reads them again.
    void applied();

private:
    // Names and descriptions for assistive technology, the tab order and the keys.
    void setUpKeyboardAndAccessibility();

    PriceCycle& m_prices;
    DesktopPreferences& m_desktop;
};
