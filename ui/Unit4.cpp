#include "Unit4.h"

#include "AppFonts.h"
#include "DesignLayout.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TForm4* Form4 = nullptr;

namespace {

constexpr int kFieldLeft = 102;
constexpr int kFieldWidth = 121;
constexpr int kFieldHeight = 21;
constexpr int kTimeColumnLeft = 240;
constexpr int kTimeColumnWidth = 160;

QStringList groupChoices() {
    QStringList groups = {QStringLiteral("Not grouped")};
    for (int group = 1; group <= 10; ++group)
        groups << QStringLiteral("Group %1").arg(group);
    return groups;
}

const QStringList kOffsetChoices = {QStringLiteral("3"),  QStringLiteral("6"),
                                    QStringLiteral("8"),  QStringLiteral("10"),
                                    QStringLiteral("12"), QStringLiteral("15")};

QComboBox* addFixedList(QWidget* parent, const QStringList& items, int top) {
    auto* box = new QComboBox(parent);
    box->setEditable(false);
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setGeometry(kFieldLeft, top, kFieldWidth, kFieldHeight);
    return box;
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
    setClientSize(this, 408, 192);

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
    ComboBox1 = addFixedList(this, groupChoices(), 75);
    ComboBox2 = addFixedList(this, kOffsetChoices, 104);
    ComboBox3 = addFixedList(this, kOffsetChoices, 131);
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
}
