/*
 * Filters the key presses of one widget, turning Delete and Enter into calls of two callbacks.
 */
#include "grid/GridKeyActions.h"

#include <QKeyEvent>
#include <QWidget>

GridKeyActions::GridKeyActions(QWidget* grid, std::function<void()> onDelete,
                               std::function<void()> onEdit)
    : QObject(grid), m_onDelete(std::move(onDelete)), m_onEdit(std::move(onEdit)) {
    grid->installEventFilter(this);
}

bool GridKeyActions::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad's Enter carries KeypadModifier, so that one is ignored; with Shift, Ctrl or Alt
    // held the key goes on to the grid.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_Delete:
        m_onDelete();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_onEdit();
        return true;
    default:
        return false;
    }
}
