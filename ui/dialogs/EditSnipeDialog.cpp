/*
 * Builds a form for changing one snipe and keeps it in step with the snipe table, the account's
 * settings and the clock. Showing the dialog asks a callback for the chosen row, fills the fields
 * from it and remembers its item id. Update gathers the fields into an AddInput, hands them with
 * that id to a second callback and closes the dialog; hiding it clears the id. Meanwhile
 * showDeadline, called from outside, rewrites the time texts and locks or unlocks the controls.
 * Both callbacks must be set first: without them nothing is filled in and Update does nothing.
 */
#include "dialogs/EditSnipeDialog.h"

#include "desktop/AppFonts.h"
#include "service/Account.h"
#include "service/AddRequest.h"
#include "table/EditDeadline.h"
#include "table/SnipeTable.h"
#include "widgets/AccessibleText.h"
#include "widgets/ChoiceLists.h"
#include "widgets/FixedLayout.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// The fields end at 102 + 121 = 223, which leaves a gap before the time column. That column runs
// from 240 to 400, and the comment field (102 + 298) ends at the same right edge.
constexpr int kFieldLeft = 102;
constexpr int kFieldWidth = 121;
constexpr int kFieldHeight = 21;
constexpr int kTimeColumnLeft = 240;
constexpr int kTimeColumnWidth = 160;
constexpr int kClientWidth = 408;
// The comment field reaches down to 160 + 21 = 181, so the window needs the larger height while it
// is shown. Without it the lowest control is the Update button, ending at 129 + 25 = 154.
constexpr int kHeightWithComment = 192;
constexpr int kHeightWithoutComment = 180;

// The list starts with nothing selected, so no choice looks like the snipe's own value before
// fillFromChosenSnipe has set one.
QComboBox* addDialogList(QWidget* parent, const QStringList& items, int top) {
    QComboBox* box = addFixedList(parent, items, kFieldLeft, top, kFieldWidth, kFieldHeight);
    box->setCurrentIndex(-1);
    return box;
}

// A group cell that also tells how many items are left to win ("Group 3 (left to win 1)")
// names its group before " (left".
QString groupOfCell(const QString& cell) {
    // For "Group 3 (left to win 1)" the match is at 7, and the first 7 characters give "Group 3".
    // A cell without the suffix gives -1 and is returned whole. The group list is searched for an
    // exact match, so the suffix has to go first.
    const qsizetype left = cell.indexOf(QStringLiteral(" (left"));
    return left < 0 ? cell : cell.left(left);
}

QLabel* addTimeLabel(QWidget* parent, const QString& text, int top, int height) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setGeometry(kTimeColumnLeft, top, kTimeColumnWidth, height);
    return label;
}

} // namespace

// The account and the table are held by reference and read again later, so both must outlive the
// dialog. The widgets are children of the dialog, and Qt deletes them with it.
EditSnipeDialog::EditSnipeDialog(const Account& account, const SnipeTable& table, QWidget* parent)
    : QDialog(parent), m_account(account), m_table(table) {
    setWindowTitle(QStringLiteral("Edit your snipe"));
    setClientSize(this, kClientWidth, kHeightWithComment);

    itemIdLabel = addLabel(this, QStringLiteral("Item ID:"), 16, 24);
    maxBidLabel = addLabel(this, QStringLiteral("Maximum Bid:"), 16, 51);
    groupLabel = addLabel(this, QStringLiteral("Group:"), 16, 78);
    mainOffsetLabel = addLabel(this, QStringLiteral("Offset (Main):"), 16, 107);
    mirrorOffsetLabel = addLabel(this, QStringLiteral("Offset (Mirror):"), 16, 134);
    commentLabel = addLabel(this, QStringLiteral("Comment:"), 16, 161);

    itemIdEdit = new QLineEdit(this);
    itemIdEdit->setGeometry(kFieldLeft, 21, kFieldWidth, kFieldHeight);
    itemIdEdit->setEnabled(false); // the item id is shown, never changed
    maxBidEdit = new QLineEdit(this);
    maxBidEdit->setGeometry(kFieldLeft, 48, kFieldWidth, kFieldHeight);
    groupList = addDialogList(this, groupChoiceList(), 75);
    mainOffsetList = addDialogList(this, offsetChoiceList(), 104);
    mirrorOffsetList = addDialogList(this, offsetChoiceList(), 131);
    // Connected only after the lists are filled and the mirror list exists: groupChanged uses
    // mirrorOffsetList, which would still be null while the group list is being built.
    connect(groupList, &QComboBox::currentIndexChanged, this, [this] { groupChanged(); });
    commentEdit = new QLineEdit(this);
    commentEdit->setGeometry(kFieldLeft, 160, 298, kFieldHeight);

    timeToEndHeading =
        addTimeLabel(this, QStringLiteral("Time To End:"), 24, fontMetrics().height());
    timeToEndLabel = addTimeLabel(this, QStringLiteral("TimeToEndLabel"), 49, 21);
    timeToEndLabel->setFont(designFont(13, true));
    timeToEditLabel = addTimeLabel(this, QString(), 83, 16);
    timeToEditLabel->setFont(designFont(13, true));
    // The palette is a copy, so the red takes effect only when it is set back on the label.
    // WindowText is the role a label draws its text with.
    QPalette warning = timeToEditLabel->palette();
    warning.setColor(QPalette::WindowText, QColor(255, 0, 0));
    timeToEditLabel->setPalette(warning);

    updateButton = new QPushButton(QStringLiteral("Update"), this);
    updateButton->setGeometry(281, 129, 75, 25);
    connect(updateButton, &QPushButton::clicked, this, [this] { update(); });
    setUpKeyboardAndAccessibility();
}

void EditSnipeDialog::setUpKeyboardAndAccessibility() {
    describeControl(this, windowTitle(), QStringLiteral("Changes a snipe already on Vemlo"));
    const std::pair<QLabel*, QWidget*> fields[] = {{itemIdLabel, itemIdEdit},
                                                   {maxBidLabel, maxBidEdit},
                                                   {groupLabel, groupList},
                                                   {mainOffsetLabel, mainOffsetList},
                                                   {mirrorOffsetLabel, mirrorOffsetList},
                                                   {commentLabel, commentEdit}};
    for (const auto& [label, field] : fields) {
        // "Maximum Bid:" becomes "Maximum Bid". The label's text itself is unchanged, because
        // chopped returns a shortened copy.
        const QString name = label->text().chopped(1); // without its colon
        describeControl(label, name + QStringLiteral(" label"),
                        QStringLiteral("Names the field beside it"));
        // The labels' texts stay as they are: a buddy without a mnemonic only ties each label
        // to its field for assistive technology.
        label->setBuddy(field);
        field->setAccessibleName(name);
    }
    itemIdEdit->setAccessibleDescription(QStringLiteral("The item of the snipe; it is shown, "
                                                        "never changed"));
    maxBidEdit->setAccessibleDescription(QStringLiteral("The most the snipe may bid; Enter "
                                                        "updates the snipe"));
    groupList->setAccessibleDescription(QStringLiteral("The snipe's group, or no group"));
    mainOffsetList->setAccessibleDescription(
        QStringLiteral("Seconds before the auction's end the main server bids"));
    mirrorOffsetList->setAccessibleDescription(
        QStringLiteral("Seconds before the auction's end the mirror server bids; for mirror "
                       "subscribers' ungrouped snipes"));
    commentEdit->setAccessibleDescription(QStringLiteral("A note kept with the snipe"));
    describeControl(timeToEndHeading, QStringLiteral("Time To End heading"),
                    QStringLiteral("Names the time left below it"));
    describeControl(timeToEndLabel, QStringLiteral("Time To End"),
                    QStringLiteral("How long the auction has left"));
    describeControl(timeToEditLabel, QStringLiteral("Time to edit"),
                    QStringLiteral("How long the snipe can still be changed"));
    describeControl(updateButton, updateButton->text(),
                    QStringLiteral("Sends the changed snipe to Vemlo (Enter); Escape closes the "
                                   "window without changing it"));
    // As the default button it is clicked when Enter is pressed in a line edit of the dialog.
    updateButton->setDefault(true);
    // Each call places its second widget right after its first, so the pairs form one chain and
    // must stay in this order. The item id field is left out, since a disabled field takes no
    // focus.
    setTabOrder(maxBidEdit, groupList);
    setTabOrder(groupList, mainOffsetList);
    setTabOrder(mainOffsetList, mirrorOffsetList);
    setTabOrder(mirrorOffsetList, commentEdit);
    setTabOrder(commentEdit, updateButton);
}

EditSnipeDialog::~EditSnipeDialog() = default;

void EditSnipeDialog::setChosenRow(std::function<int()> chosenRow) {
    m_chosenRow = std::move(chosenRow);
}

void EditSnipeDialog::setUpdateHandler(UpdateHandler handler) {
    m_updateHandler = std::move(handler);
}

void EditSnipeDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    fillFromChosenSnipe();
}

// Update, Escape and the title bar's close button end in hiding the dialog, so clearing the id
// here covers them together.
void EditSnipeDialog::hideEvent(QHideEvent* event) {
    forgetEditedSnipe();
    QDialog::hideEvent(event);
}

void EditSnipeDialog::forgetEditedSnipe() {
    m_itemId.clear();
}

// Reads the row once, at the moment of showing; later changes to the table do not reach the
// fields. The row is used directly as an index, so the callback must return one that exists.
void EditSnipeDialog::fillFromChosenSnipe() {
    if (!m_chosenRow)
        return;
    const SnipeTable& table = m_table;
    const int row = m_chosenRow();
    m_itemId = table.cell(ColItemId, row);
    itemIdEdit->setText(QString::fromStdString(m_itemId));
    maxBidEdit->setText(QString::fromStdString(table.cell(ColMaxBid, row)));

    // Setting the boxes here is not the user choosing a group: the mirror box's state is
    // decided below, once.
    const QSignalBlocker quiet(groupList);
    const QString group = groupOfCell(QString::fromStdString(table.cell(ColGroup, row)));
    // A group that is not in the list gives -1, which leaves the box with no selection.
    groupList->setCurrentIndex(groupList->findText(group, Qt::MatchExactly));

    // The table holds offsets as numbers and the lists hold texts, so a stored 5 selects the entry
    // that reads exactly "5".
    const QString mainOffset = QString::number(table.MainOffsets[row].load());
    const QString mirrorOffset = QString::number(table.MirrorOffsets[row].load());
    if (m_account.mirrorSubscriber.load()) {
        mainOffsetList->setCurrentIndex(mainOffsetList->findText(mainOffset, Qt::MatchExactly));
        // Position 0 is the choice for no group. Any other position, including -1 for a group not
        // found, keeps the mirror offset locked.
        if (groupList->currentIndex() != 0) {
            mirrorOffsetList->setEnabled(false);
        } else {
            mirrorOffsetList->setCurrentIndex(-1);
            mirrorOffsetList->setEnabled(true);
            mirrorOffsetList->setCurrentIndex(
                mirrorOffsetList->findText(mirrorOffset, Qt::MatchExactly));
        }
    } else {
        mirrorOffsetList->setEnabled(false);
    }

    // Decided again at each filling, so a changed comment setting shows the next time the dialog
    // opens.
    const bool comments = m_account.includeComments.load();
    setClientSize(this, kClientWidth, comments ? kHeightWithComment : kHeightWithoutComment);
    commentLabel->setVisible(comments);
    commentEdit->setVisible(comments);
    if (comments)
        commentEdit->setText(QString::fromStdString(table.Comments[row]));
    // The maximum bid is what is changed most: typing replaces it at once.
    maxBidEdit->setFocus(Qt::OtherFocusReason);
    maxBidEdit->selectAll();
}

void EditSnipeDialog::groupChanged() {
    mirrorOffsetList->setEnabled(groupList->currentIndex() == 0);
}

// Without a handler the dialog stays open and keeps what was typed.
void EditSnipeDialog::update() {
    if (!m_updateHandler)
        return;
    // The values go with the update as they are now; the item id is the one the dialog opened
    // on, whatever row holds it by now.
    AddInput values;
    values.itemId = m_itemId;
    values.maxBid = maxBidEdit->text().toStdString();
    // The group travels as its position in the list, while the offsets travel as text, which is
    // empty when nothing is selected.
    values.groupPosition = groupList->currentIndex();
    values.mainOffset = mainOffsetList->currentText().toStdString();
    values.mirrorOffset = mirrorOffsetList->currentText().toStdString();
    values.comment = commentEdit->text().toStdString();
    // The handler must run before close(): closing hides the dialog, and hideEvent then clears
    // m_itemId, which is passed here by reference. A handler that needs the id later has to copy
    // it.
    m_updateHandler(m_itemId, values);
    close();
}

void EditSnipeDialog::showDeadline(std::uint32_t endTime, std::int32_t serverNow) {
    const EditDeadline deadline = editDeadlineAt(endTime, serverNow);
    timeToEndLabel->setText(QString::fromStdString(deadline.timeToEnd));
    timeToEditLabel->setText(QString::fromStdString(deadline.timeToEdit));
    // Disabling the Update button also stops Enter, since a disabled default button is not
    // clicked.
    for (QWidget* control :
         std::initializer_list<QWidget*>{maxBidEdit, groupList, mainOffsetList, updateButton})
        control->setEnabled(deadline.editable);
    // The mirror list is handled apart because it has conditions of its own. While the snipe is
    // editable but in a group, neither branch runs and the list keeps its state, so a clock pass
    // does not unlock it.
    if (!deadline.editable)
        mirrorOffsetList->setEnabled(false);
    else if (groupList->currentIndex() == 0 && m_account.mirrorSubscriber.load())
        mirrorOffsetList->setEnabled(true);
}
