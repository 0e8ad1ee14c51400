#pragma once

#include <QColor>
#include <QHeaderView>
#include <QStyledItemDelegate>

// Paints every cell of the snipe grid completely: white rows, light yellow where the high bid
// has passed the maximum bid, and darker shades of both for the selected row, so a selected
// row keeps its normal text colour. The text sits 2 pixels in from the left and the top, on
// one line, centred vertically and cut at the cell's edge.
class SnipeGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    static QColor background(bool outbid, bool selected);
    // Draws a cell's text the one way every cell of the grid, heading included, shows it.
    static void drawCellText(QPainter* painter, const QRect& cell, const QString& text);
};

// The grid's heading row, raised in the button face colour with a one-pixel frame. The heading
// the grid is sorted by carries a triangle at its right end: up for ascending, down for
// descending.
class SnipeGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit SnipeGridHeader(QWidget* parent = nullptr);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    static void drawSortMark(QPainter* painter, const QRect& section, Qt::SortOrder order,
                             const QColor& colour);
};
