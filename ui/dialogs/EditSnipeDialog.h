#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SnipeTable;
struct Account;
struct AddInput;

// The edit dialog for a snipe already on the service: maximum bid, group, offsets and comment;
// the item id is shown only. "Update" hands the item id and the edited values to its update
// handler (the main window, whose change worker deletes the old snipe and adds the edited one).
// The time left and how long editing is still possible are written by the main window's clock.
class EditSnipeDialog : public QDialog {
    Q_OBJECT
public:
    // Shows the snipes of `table`; the account tells whether offsets and comments apply.
    EditSnipeDialog(const Account& account, const SnipeTable& table, QWidget* parent = nullptr);
    ~EditSnipeDialog() override;

    // The row of the table the dialog opens on: the main window's chosen snipe.
    void setChosenRow(std::function<int()> chosenRow);
    using UpdateHandler = std::function<void(const std::string& itemId, const AddInput& values)>;
    void setUpdateHandler(UpdateHandler handler);

    // Fills the fields from the chosen snipe; runs whenever the dialog is shown.
    void fillFromChosenSnipe();
    void groupChanged();
    void update(); // "Update"
    void forgetEditedSnipe();

    // The clock's pass: the time left, the time left to edit, and the controls locked once the
    // auction is two minutes or less from its end. `endTime` is the row's end on the service's
    // clock, `serverNow` the service's time.
    void showDeadline(std::uint32_t endTime, std::int32_t serverNow);

    // The item id of the snipe the dialog was opened on, taken when it opened; empty while it
    // is closed. The table may be rebuilt while the dialog is open: this, not a row, is the
    // snipe "Update" changes.
    const std::string& editedItemId() const { return m_itemId; }

    QLabel* itemIdLabel = nullptr;
    QLabel* maxBidLabel = nullptr;
    QLabel* groupLabel = nullptr;
    QLabel* mainOffsetLabel = nullptr;
    QLabel* mirrorOffsetLabel = nullptr;
    QLabel* timeToEndHeading = nullptr;
    QLabel* commentLabel = nullptr;
    QLineEdit* itemIdEdit = nullptr;
    QLineEdit* maxBidEdit = nullptr;
    QLineEdit* commentEdit = nullptr;
    QComboBox* groupList = nullptr;
    // The account's settings set the offsets' choices.
    QComboBox* mainOffsetList = nullptr;
    QComboBox* mirrorOffsetList = nullptr;
    QLabel* timeToEndLabel = nullptr;
    QLabel* timeToEditLabel = nullptr;
    QPushButton* updateButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Names and descriptions for assistive technology, the tab order and the keys.
    void setUpKeyboardAndAccessibility();

    const Account& m_account;
    const SnipeTable& m_table;
    std::function<int()> m_chosenRow;
    UpdateHandler m_updateHandler;
    std::string m_itemId;
};
