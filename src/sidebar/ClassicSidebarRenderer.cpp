/*
 * Paints a group row in layers: background, header line, then a small muted line with the folder.
 * `headerRect` cuts the header from the top of the row, and `folderLine` places the second line
 * relative to it.
 */
#include "sidebar/ClassicSidebarRenderer.h"

#include "sidebar/SidebarText.h"
#include "ui/CapsText.h"
#include "ui/ColorTheme.h"
#include "ui/PathAbbreviation.h"

#include <QPainter>

#include <algorithm>

namespace quenmar {

namespace {

constexpr double folderLeft = 42;

}  // namespace

QRectF ClassicSidebarRenderer::headerRect(const QRectF& row) const
{
    return QRectF(row.x(), row.y(), row.width(), sessionRow());
}

ClassicSidebarRenderer::FolderLine ClassicSidebarRenderer::folderLine(const Group& group, const QRectF& header)
{
    // A header ending at x 200 leaves 200 - 10 - 42 = 148. One ending at 50 would give -2, which
    // becomes 0, and the text stays empty.
    const double width = std::max(header.right() - 10 - folderLeft, 0.0);
    // The line starts 4 above the header's bottom edge, so the two rectangles overlap.
    FolderLine line{QRectF(folderLeft, header.bottom() - 4, width, 14), {}};
    if (width <= 0)
        return line;
    line.text = group.host ? QStringLiteral("ssh \u00B7 tmux") : abbreviatePath(group.cwd, sidebarSmallFont(), width);
    return line;
}

void ClassicSidebarRenderer::drawGroup(QPainter& painter, const SidebarGroupItem& item, const QRectF& row) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    drawGroupBackground(painter, item, row);
    const QRectF header = headerRect(row);
    drawGroupHeader(painter, item, GroupHeaderLayout::of(item, header, false));
    const FolderLine folder = folderLine(item.group, header);
    if (!folder.text.isEmpty()) {
        painter.setFont(sidebarSmallFont());
        painter.setPen(ColorTheme::current().muted);
        // The path was already abbreviated to this width, but the remote text was not, so it may
        // be cut here.
        painter.drawText(folder.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         elidedText(folder.text, sidebarSmallFont(), folder.rect.width()));
    }
    painter.restore();
}

}  // namespace quenmar
