#pragma once

#include "model/Settings.h"
#include "sidebar/GroupHeaderLayout.h"
#include "sidebar/SessionRowLayout.h"
#include "sidebar/SidebarGroupItem.h"
#include "sidebar/SidebarSessionItem.h"

#include <QDateTime>
#include <QRectF>

#include <memory>

class QPainter;

namespace quenmar {

// The look of the tree's rows: four metrics and a painter for each kind of
// row. Session rows look the same in every look; each look draws its group
// rows its own way. A renderer keeps nothing between calls and takes its
// colours from the current theme as it draws.
class SidebarRenderer {
public:
    virtual ~SidebarRenderer() = default;

    using Style = Settings::SidebarStyle;
    // The look the setting "sidebar.style" asks for.
    static std::shared_ptr<const SidebarRenderer> forStyle(Style style);

    virtual Style style() const = 0;

    double groupRow() const { return m_groupRow; }
    // A session row's first line; the row is 16 taller while messages show.
    double sessionRow() const { return m_sessionRow; }
    // Space before every group row but the first row.
    double groupGap() const { return m_groupGap; }
    double topInset() const { return m_topInset; }

    virtual void drawGroup(QPainter& painter, const SidebarGroupItem& item, const QRectF& row) const = 0;
    void drawSession(QPainter& painter, const SidebarSessionItem& item, const QRectF& row) const;

    // A session row's first line: its middle is the middle of dot, icon,
    // title, age and badge.
    QRectF sessionLineRect(const QRectF& row) const;
    // The 8 × 8 square of the status dot, also where a breathing dot goes.
    QRectF statusDotRect(const QRectF& row) const;

    SessionRowLayout sessionLayout(const SidebarSessionItem& item, const QRectF& row,
                                   const QDateTime& now = QDateTime::currentDateTime()) const;

protected:
    SidebarRenderer(double groupRow, double sessionRow, double groupGap, double topInset);

    // The pieces every look builds its group rows from.
    static void drawGroupBackground(QPainter& painter, const SidebarGroupItem& item, const QRectF& row);
    static void drawGroupHeader(QPainter& painter, const SidebarGroupItem& item, const GroupHeaderLayout& layout);

private:
    double m_groupRow;
    double m_sessionRow;
    double m_groupGap;
    double m_topInset;
};

}  // namespace quenmar
