/*
 * Both overloads end in one modal box, which blocks the caller until it is dismissed.
 */
#include "widgets/ErrorBox.h"

#include "widgets/AccessibleText.h"

#include <QMessageBox>

void showErrorBox(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Error"), text, QMessageBox::Ok);
    // The default, Qt::AutoText, would render markup-like text.
    box.setTextFormat(Qt::PlainText);
    describeMessageBox(&box);
    box.exec();
}

void showErrorBox(const std::string& utf8Text) {
    showErrorBox(QString::fromStdString(utf8Text));
}
