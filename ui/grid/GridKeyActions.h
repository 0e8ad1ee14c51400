#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Keys of the snipe grid that act like the window's buttons: Delete deletes the selected snipe,
// Enter opens it in the edit dialog. Each action decides itself whether it may run now.
class GridKeyActions : public QObject {
    Q_OBJECT
public:
    GridKeyActions(QWidget* grid, std::function<void()> onDelete, std::function<void()> onEdit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_onDelete;
    std::function<void()> m_onEdit;
};
