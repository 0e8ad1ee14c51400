#include "grid/GridCommentHint.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

GridCommentHint::GridCommentHint(QAbstractItemView* grid)
    : QObject(grid), m_grid(grid), m_viewport(grid->viewport()) {
    grid->installEventFilter(this);
    m_viewport->installEventFilter(this);
}

bool GridCommentHint::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_grid && event->type() == QEvent::Enter) {
        m_hintsOn = false;
        return false;
    }
    // The viewport is compared by the pointer kept at the start: it still sends events while the
    // grid is being destroyed, when the grid may no longer be asked for anything.
    if (watched == m_viewport && event->type() == QEvent::ToolTip) {
        // The comment is the grid's hint as a whole, wherever the pointer rests; an empty one
        // shows nothing.
        auto* help = static_cast<QHelpEvent*>(event);
        // Comments come from the service: shown as plain text, never as markup.
        if (m_hintsOn && !m_hint.isEmpty())
            QToolTip::showText(help->globalPos(),
                               QStringLiteral("<p>%1</p>").arg(m_hint.toHtmlEscaped()), m_viewport);
        else
            QToolTip::hideText();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
