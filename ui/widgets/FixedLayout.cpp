/*
 * Positions labels absolutely, sizes them from their hints and locks window sizes.
 */
#include "widgets/FixedLayout.h"

#include <QLabel>
#include <QWidget>

QLabel* addLabel(QWidget* parent, const QString& caption, int left, int top) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(caption);
    label->move(left, top);
    fitLabel(label);
    return label;
}

void fitLabel(QLabel* label) {
    label->resize(label->sizeHint());
}

void setClientSize(QWidget* window, int width, int height) {
    // Sets minimum and maximum size alike, so the user can't resize; the frame is extra.
    window->setFixedSize(width, height);
}
