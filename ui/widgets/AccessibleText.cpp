/*
 * Gives widgets the name and description that assistive technology reads, and for a message box
 * passes the box, its text label, its icon label and its buttons through the same helper.
 */
#include "widgets/AccessibleText.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QWidget>

void describeControl(QWidget* control, const QString& name, const QString& description) {
    control->setAccessibleName(name);
    control->setAccessibleDescription(description);
}

void describeMessageBox(QMessageBox* box) {
    describeControl(box, box->windowTitle(), box->text());
    // The box's own parts; Qt names them, and these names are the same in every version.
    if (auto* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        describeControl(text, box->text(), QStringLiteral("The message"));
    if (auto* icon = box->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
        describeControl(icon, QStringLiteral("Icon"), QStringLiteral("The kind of message"));
    for (QAbstractButton* button : box->buttons()) {
        // Only this copy loses the mnemonic marker, the button's caption keeps it: "&Yes" gives
        // the name "Yes" and the description Answers "Yes".
        const QString answer = button->text().remove(QLatin1Char('&'));
        describeControl(button, answer, QStringLiteral("Answers \"%1\"").arg(answer));
    }
}
