#include "Unit5.h"

#include "DesignLayout.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

TForm5* Form5 = nullptr;

TForm5::TForm5(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Settings"));
    setClientSize(this, 272, 114);

    Label1 = addLabel(this, QStringLiteral("Price refresh interval: "), 12, 27);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setEditable(false);
    ComboBox1->addItems({QStringLiteral("Variable (default)"), QStringLiteral("2 seconds"),
                         QStringLiteral("5 seconds"), QStringLiteral("15 seconds"),
                         QStringLiteral("30 seconds"), QStringLiteral("1 minute"),
                         QStringLiteral("5 minutes"), QStringLiteral("15 minutes"),
                         QStringLiteral("1 hour"), QStringLiteral("1 day")});
    ComboBox1->setCurrentIndex(0);
    ComboBox1->setGeometry(136, 24, 124, 21);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setGeometry(98, 72, 75, 25);
}
