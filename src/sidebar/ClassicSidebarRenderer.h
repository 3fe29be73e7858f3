#pragma once

#include "sidebar/SidebarRenderer.h"

namespace quenmar {

// The default look: group rows of two lines, the header over the group's
// folder, with a small gap before each group.
class ClassicSidebarRenderer final : public SidebarRenderer {
public:
    ClassicSidebarRenderer() : SidebarRenderer(38, 24, 6, 6) {}

    Style style() const override { return Style::classic; }
    void drawGroup(QPainter& painter, const SidebarGroupItem& item, const QRectF& row) const override;

    // The header line: the top `sessionRow` points of a group row.
    QRectF headerRect(const QRectF& row) const;

    struct FolderLine {
        QRectF rect;  // zero wide in a tree too narrow for it
        QString text;
    };
    // The second line under the header: the group's folder, or "ssh · tmux"
    // for a remote group.
    static FolderLine folderLine(const Group& group, const QRectF& header);
};

}  // namespace quenmar
