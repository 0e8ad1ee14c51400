#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
struct PriceCycle;

// The preferences: how often the prices are read again from eBay, for this run. Only "OK"
// applies the choice; closing the window any other way keeps the values as they were, while
// the list keeps showing the entry last selected in it.
class PreferencesDialog : public QDialog {
    Q_OBJECT
public:
    explicit PreferencesDialog(PriceCycle& prices, QWidget* parent = nullptr);

    void applyChoice(); // "OK"

    QLabel* intervalLabel = nullptr;
    QComboBox* intervalList = nullptr;
    QPushButton* okButton = nullptr;

private:
    // Names and descriptions for assistive technology, the tab order and the keys.
    void setUpKeyboardAndAccessibility();

    PriceCycle& m_prices;
};
