#pragma once

#include <QStringList>

class QComboBox;
class QWidget;

// The lists of the input row's boxes, the same in the main window and the edit dialog: the
// dialog hands positions back to the main window, so both must hold the same items.
QStringList groupChoiceList();
QStringList offsetChoiceList();

// A drop-down list that accepts only its items, placed where the design puts it.
QComboBox* addFixedList(QWidget* parent, const QStringList& items, int left, int top, int width,
                        int height);
