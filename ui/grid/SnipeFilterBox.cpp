/*
 * A line edit that gives plain Escape two steps: clear the text, then move the focus away.
 */
#include "grid/SnipeFilterBox.h"

#include <QKeyEvent>

SnipeFilterBox::SnipeFilterBox(QWidget* parent) : QLineEdit(parent) {
    setPlaceholderText(QStringLiteral("Filter by title, item id or comment (Ctrl+F)"));
    setClearButtonEnabled(true);
    setAccessibleName(QStringLiteral("Filter snipes"));
    setAccessibleDescription(
        QStringLiteral("Shows only the snipes whose title, item id or comment contain every "
                       "word typed here, in any case. Escape clears the filter."));
}

void SnipeFilterBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (!text().isEmpty())
        clear();
    else if (m_escapeTarget != nullptr)
        m_escapeTarget->setFocus(Qt::ShortcutFocusReason);
    // Accepted even when there was nothing to clear and no target, so this Escape does not travel
    // on to the parent widget.
    event->accept();
}
