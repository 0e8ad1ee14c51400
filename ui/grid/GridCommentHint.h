#pragma once

#include <QObject>
#include <QString>

class QAbstractItemView;
class QWidget;

// The grid's one tooltip: the comment of the row last clicked. A click sets it and switches it
// on; the pointer entering the grid switches it off, so after leaving the grid and coming back
// nothing shows until the next click.
class GridCommentHint : public QObject {
    Q_OBJECT
public:
    explicit GridCommentHint(QAbstractItemView* grid);

    void setHint(const QString& text) { m_hint = text; }
    const QString& hint() const { return m_hint; }
    void setHintsOn(bool on) { m_hintsOn = on; }
    bool hintsOn() const { return m_hintsOn; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView* m_grid;
    QWidget* m_viewport;
    QString m_hint;
    bool m_hintsOn = true;
};
