/*
 * Runs a dialog that edits one row of the main window's snipe table. Each time it is shown, the
 * current row's values are copied into the controls and its item id is kept in m_itemId; hiding
 * the dialog empties that id. A click on the button gathers the controls into an AddInput, hands
 * it to Form1 under the kept id and closes. Meanwhile showDeadline writes the remaining times and
 * locks or unlocks the controls. Form1 must exist for filling and updating, which otherwise do
 * nothing.
 */
#include "Unit4.h"

#include "AppFonts.h"
#include "ChoiceLists.h"
#include "DesignLayout.h"
#include "Unit1.h"
#include "table/EditDeadline.h"
#include "table/SnipeTable.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

TForm4* Form4 = nullptr;

namespace {

constexpr int kFieldLeft = 102;
constexpr int kFieldWidth = 121;
constexpr int kFieldHeight = 21;
// The time column ends at 240 + 160 = 400, which leaves 8 pixels to the right edge of the 408
// pixel window. The comment field ends at the same place, 102 + 298.
constexpr int kTimeColumnLeft = 240;
constexpr int kTimeColumnWidth = 160;
constexpr int kClientWidth = 408;
constexpr int kHeightWithComment = 192;
constexpr int kHeightWithoutComment = 180;

QComboBox* addDialogList(QWidget* parent, const QStringList& items, int top) {
    QComboBox* box = addFixedList(parent, items, kFieldLeft, top, kFieldWidth, kFieldHeight);
    // No entry is selected until FormShow finds one that matches the row.
    box->setCurrentIndex(-1);
    return box;
}

// A group cell that also tells how many items are left to win ("Group 3 (left to win 1)")
// names its group before " (left".
QString groupOfCell(const QString& cell) {
    // In "Group 3 (left to win 1)" the marker is found at index 7, so the first seven characters,
    // "Group 3", are kept. A cell without the marker gives -1 and is returned whole.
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

TForm4::TForm4(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Edit your snipe"));
    setClientSize(this, kClientWidth, kHeightWithComment);

    Label1 = addLabel(this, QStringLiteral("Item ID:"), 16, 24);
    Label2 = addLabel(this, QStringLiteral("Maximum Bid:"), 16, 51);
    Label3 = addLabel(this, QStringLiteral("Group:"), 16, 78);
    Label4 = addLabel(this, QStringLiteral("Offset (Main):"), 16, 107);
    Label5 = addLabel(this, QStringLiteral("Offset (Mirror):"), 16, 134);
    Label7 = addLabel(this, QStringLiteral("Comment:"), 16, 161);

    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(kFieldLeft, 21, kFieldWidth, kFieldHeight);
    Edit1->setEnabled(false); // the item id is shown, never changed
    Edit2 = new QLineEdit(this);
    Edit2->setGeometry(kFieldLeft, 48, kFieldWidth, kFieldHeight);
    ComboBox1 = addDialogList(this, groupChoiceList(), 75);
    ComboBox2 = addDialogList(this, offsetChoiceList(), 104);
    ComboBox3 = addDialogList(this, offsetChoiceList(), 131);
    // Connected only after the lists are built, because the handler uses ComboBox3, which must
    // exist by then.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    Edit3 = new QLineEdit(this);
    Edit3->setGeometry(kFieldLeft, 160, 298, kFieldHeight);

    Label6 = addTimeLabel(this, QStringLiteral("Time To End:"), 24, fontMetrics().height());
    TimeToEndLabel = addTimeLabel(this, QStringLiteral("TimeToEndLabel"), 49, 21);
    TimeToEndLabel->setFont(designFont(13, true));
    TimeToEdit = addTimeLabel(this, QString(), 83, 16);
    TimeToEdit->setFont(designFont(13, true));
    QPalette warning = TimeToEdit->palette();
    warning.setColor(QPalette::WindowText, QColor(255, 0, 0));
    TimeToEdit->setPalette(warning);

    Button1 = new QPushButton(QStringLiteral("Update"), this);
    Button1->setGeometry(281, 129, 75, 25);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

TForm4::~TForm4() {
    // Another dialog may be the one Form4 names, so the pointer is reset only when it names this
    // one.
    if (Form4 == this)
        Form4 = nullptr;
}

void TForm4::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TForm4::hideEvent(QHideEvent* event) {
    // close() hides the dialog and so leads here, which is why Button1Click reads the id before it
    // closes.
    FormClose();
    QDialog::hideEvent(event);
}

void TForm4::FormClose() {
    m_itemId.clear();
}

void TForm4::FormShow() {
    if (Form1 == nullptr)
        return;
    const SnipeTable& table = Form1->snipeTable();
    const int row = Form1->currentSnipeRow();
    m_itemId = table.cell(ColItemId, row);
    Edit1->setText(QString::fromStdString(m_itemId));
    Edit2->setText(QString::fromStdString(table.cell(ColMaxBid, row)));

    // Setting the boxes here is not the user choosing a group: the mirror box's state is
    // decided below, once.
    const QSignalBlocker quiet(ComboBox1);
    const QString group = groupOfCell(QString::fromStdString(table.cell(ColGroup, row)));
    // The position found in the main window's list is applied to this dialog's own list, so both
    // must hold the same entries in the same order. A group that is not found gives -1 and leaves
    // the box without a selection.
    ComboBox1->setCurrentIndex(Form1->ComboBox1->findText(group, Qt::MatchExactly));

    // The offset lists are searched by text, so the numbers are converted first: 6 becomes "6" and
    // has to equal a whole entry.
    const QString mainOffset = QString::number(table.MainOffsets[row].load());
    const QString mirrorOffset = QString::number(table.MirrorOffsets[row].load());
    if (MirrorSubscriber.load()) {
        ComboBox2->setCurrentIndex(Form1->ComboBox2->findText(mainOffset, Qt::MatchExactly));
        // The mirror offset can be chosen only at group position 0; a group that was not found, at
        // -1, locks the box as well.
        if (ComboBox1->currentIndex() != 0) {
            ComboBox3->setEnabled(false);
        } else {
            ComboBox3->setCurrentIndex(-1);
            ComboBox3->setEnabled(true);
            ComboBox3->setCurrentIndex(Form1->ComboBox3->findText(mirrorOffset, Qt::MatchExactly));
        }
    } else {
        ComboBox3->setEnabled(false);
    }

    const bool comments = IncludeComments.load();
    // Hiding the comment row makes the window 12 pixels lower, 180 instead of 192.
    setClientSize(this, kClientWidth, comments ? kHeightWithComment : kHeightWithoutComment);
    Label7->setVisible(comments);
    Edit3->setVisible(comments);
    if (comments)
        Edit3->setText(QString::fromStdString(table.Comments[row]));
    // The maximum bid is what is changed most: typing replaces it at once.
    Edit2->setFocus(Qt::OtherFocusReason);
    Edit2->selectAll();
}

void TForm4::ComboBox1Change() {
    ComboBox3->setEnabled(ComboBox1->currentIndex() == 0);
}

void TForm4::Button1Click() {
    if (Form1 == nullptr)
        return;
    // The values go with the update as they are now; the item id is the one the dialog opened
    // on, whatever row holds it by now.
    AddInput values;
    values.itemId = m_itemId;
    values.maxBid = Edit2->text().toStdString();
    // The group goes as a list position, -1 when none is selected, while the offsets go as the
    // text of their entries.
    values.groupPosition = ComboBox1->currentIndex();
    values.mainOffset = ComboBox2->currentText().toStdString();
    values.mirrorOffset = ComboBox3->currentText().toStdString();
    values.comment = Edit3->text().toStdString();
    Form1->requestUpdate(m_itemId, values);
    close();
}

void TForm4::showDeadline(std::uint32_t endTime, std::int32_t serverNow) {
    const EditDeadline deadline = editDeadlineAt(endTime, serverNow);
    TimeToEndLabel->setText(QString::fromStdString(deadline.timeToEnd));
    TimeToEdit->setText(QString::fromStdString(deadline.timeToEdit));
    // The list type is spelled out because the controls have different classes, from which no
    // common pointer type would be deduced. ComboBox3 is left out, as its state depends on more
    // than the deadline.
    for (QWidget* control : std::initializer_list<QWidget*>{Edit2, ComboBox1, ComboBox2, Button1})
        control->setEnabled(deadline.editable);
    // A passed deadline locks the mirror box whatever the group. Before it, the box is unlocked
    // only at group position 0 for a mirror subscriber; otherwise it stays as it was, so a clock
    // pass does not undo the lock that choosing another group has set.
    if (!deadline.editable)
        ComboBox3->setEnabled(false);
    else if (ComboBox1->currentIndex() == 0 && MirrorSubscriber.load())
        ComboBox3->setEnabled(true);
}
