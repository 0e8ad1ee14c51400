/*
 * Turns the service's group and offset choices into Qt string lists and builds the fixed combo
 * boxes that show them.
 */
#include "widgets/ChoiceLists.h"

#include "service/InputChoices.h"

#include <QComboBox>

QStringList groupChoiceList() {
    QStringList groups;
    // The bound is inclusive, so the list holds kGroupCount + 1 items, position 0 included.
    for (int position = 0; position <= kGroupCount; ++position)
        groups << QString::fromStdString(groupChoiceText(position));
    return groups;
}

QStringList offsetChoiceList() {
    QStringList offsets;
    // The size goes along because a string_view need not end in a null.
    for (std::string_view offset : kOffsetChoices)
        offsets << QString::fromUtf8(offset.data(), static_cast<qsizetype>(offset.size()));
    return offsets;
}

QComboBox* addFixedList(QWidget* parent, const QStringList& items, int left, int top, int width,
                        int height) {
    auto* box = new QComboBox(parent);
    box->setEditable(false);
    box->addItems(items);
    box->setGeometry(left, top, width, height);
    return box;
}
