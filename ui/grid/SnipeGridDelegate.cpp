/*
 * Paints the cells and headings of the snipe grid directly instead of through the style. Cells get
 * one of four backgrounds from their outbid and selected state; headings get a raised frame and,
 * on the sorted column, a small triangle. Both put their text through drawCellText, so they share
 * the same margin and clipping. Painter state changed along the way is saved and restored around
 * each piece.
 */
#include "grid/SnipeGridDelegate.h"

#include "grid/SnipeTableModel.h"

#include <QPainter>
#include <QPolygon>

namespace {

const QColor kOutbid(255, 255, 128);
const QColor kOutbidSelected(225, 225, 128);
const QColor kPlain(255, 255, 255);
const QColor kPlainSelected(225, 225, 225);
// The sort mark: a small triangle at the heading's right end, pointing up for an ascending order
// (smallest first) and down for a descending one; the heading's text stops short of it.
constexpr int kSortMarkRoom = 11;
constexpr int kSortMarkHalfWidth = 3;
constexpr int kSortMarkHeight = 4;

} // namespace

// An outbid row stays yellow when selected: (255, 255, 128) only darkens to (225, 225, 128), so
// selecting a row does not hide that state.
QColor SnipeGridDelegate::background(bool outbid, bool selected) {
    if (outbid)
        return selected ? kOutbidSelected : kOutbid;
    return selected ? kPlainSelected : kPlain;
}

void SnipeGridDelegate::drawCellText(QPainter* painter, const QRect& cell, const QString& text) {
    // Never elided and never wrapped: a long title is simply cut where its column ends.
    const QRect textArea = cell.adjusted(2, 2, 0, 0);
    painter->save();
    // Intersecting keeps the clip the view may already have set; replacing it could let text paint
    // outside the area being redrawn.
    painter->setClipRect(textArea, Qt::IntersectClip);
    painter->drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->restore();
}

void SnipeGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const bool outbid = index.data(SnipeTableModel::OutbidRole).toBool();
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    painter->save();
    painter->fillRect(option.rect, background(outbid, selected));
    painter->setFont(option.font);
    // The Active group is asked for whatever the window's state, so the text colour holds when it
    // loses focus; Text is used for selected rows as well, since only the background marks them.
    painter->setPen(option.palette.color(QPalette::Active, QPalette::Text));
    drawCellText(painter, option.rect, index.data().toString());
    painter->restore();
}

SnipeGridHeader::SnipeGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

void SnipeGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid())
        return;
    const QPalette& colours = palette();
    painter->save();
    painter->fillRect(rect, colours.color(QPalette::Active, QPalette::Button));
    // The raised frame: light on the top and left, shadow on the bottom and right.
    painter->setPen(colours.color(QPalette::Active, QPalette::Light));
    painter->drawLine(rect.topLeft(), rect.topRight());
    painter->drawLine(rect.topLeft(), rect.bottomLeft());
    // Drawn after the light lines, so the shared top-right and bottom-left corners end up in the
    // shadow colour.
    painter->setPen(colours.color(QPalette::Active, QPalette::Dark));
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->setFont(font());
    const QColor text = colours.color(QPalette::Active, QPalette::ButtonText);
    painter->setPen(text);
    const bool sorted = isSortIndicatorShown() && sortIndicatorSection() == logicalIndex;
    SnipeGridDelegate::drawCellText(
        painter, sorted ? rect.adjusted(0, 0, -kSortMarkRoom, 0) : rect,
        model() != nullptr ? model()->headerData(logicalIndex, orientation()).toString()
                           : QString());
    if (sorted)
        drawSortMark(painter, rect, sortIndicatorOrder(), text);
    painter->restore();
}

void SnipeGridHeader::drawSortMark(QPainter* painter, const QRect& section, Qt::SortOrder order,
                                   const QColor& colour) {
    // For a section at (0, 0), 100 wide and 20 high, right() is 99 and center().y() is 9: centreX
    // is 94, top 7 and bottom 11. The mark spans x 91 to 97, clear of the text area, which ends at
    // 88.
    const int centreX = section.right() - kSortMarkRoom / 2;
    const int top = section.center().y() - kSortMarkHeight / 2;
    const int bottom = top + kSortMarkHeight;
    const QPolygon mark =
        order == Qt::AscendingOrder
            ? QPolygon({QPoint(centreX, top), QPoint(centreX - kSortMarkHalfWidth, bottom),
                        QPoint(centreX + kSortMarkHalfWidth, bottom)})
            : QPolygon({QPoint(centreX - kSortMarkHalfWidth, top),
                        QPoint(centreX + kSortMarkHalfWidth, top), QPoint(centreX, bottom)});
    painter->save();
    painter->setPen(colour);
    painter->setBrush(colour);
    painter->drawPolygon(mark);
    painter->restore();
}
