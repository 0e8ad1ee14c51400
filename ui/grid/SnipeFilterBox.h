#pragma once

#include <QLineEdit>

// The box above the grid that narrows its rows to the snipes whose title, item id or comment
// hold the words typed. Escape empties it; in an empty box Escape hands the keyboard to the
// grid, so a user who searched with the keys gets back to the rows the same way.
class SnipeFilterBox : public QLineEdit {
    Q_OBJECT
public:
    explicit SnipeFilterBox(QWidget* parent = nullptr);

    // Where Escape in an empty box sends the keyboard; none leaves it here.
    void setEscapeTarget(QWidget* target) { m_escapeTarget = target; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* m_escapeTarget = nullptr;
};
