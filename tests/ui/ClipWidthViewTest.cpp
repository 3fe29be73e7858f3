/*
 * Tests a view that takes its scroll area's viewport width on every resize, leaving nothing to
 * scroll sideways. Its own height stays unless the viewport is taller, and outside a scroll area
 * it keeps its size.
 */
#include "ui/ClipWidthView.h"

#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

using quenmar::ClipWidthView;

namespace {

TEST(ClipWidthView, FollowsTheViewportsWidthAndFillsItsHeight)
{
    QScrollArea area;
    area.setFrameShape(QFrame::NoFrame);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.resize(200, 300);
    auto* view = new ClipWidthView;
    view->resize(50, 1000);
    area.setWidget(view);
    area.show();
    EXPECT_EQ(view->width(), area.viewport()->width());
    EXPECT_EQ(view->height(), 1000);
    EXPECT_FALSE(area.viewport()->autoFillBackground());
    // QScrollArea::setWidget turns background filling on for its widget, so the view has to switch
    // it off after being placed.
    EXPECT_FALSE(view->autoFillBackground());

    area.resize(320, 300);
    // Without frame or vertical bar the viewport is as wide as the area.
    EXPECT_EQ(view->width(), 320);
    EXPECT_EQ(area.horizontalScrollBar()->maximum(), 0);

    // A short view grows to the viewport's height as its width follows.
    view->resize(10, 40);
    area.resize(150, 500);
    EXPECT_EQ(view->size(), QSize(150, 500));
}

TEST(ClipWidthView, WithoutAScrollAreaNothingFollows)
{
    ClipWidthView loose;
    loose.resize(30, 20);
    loose.syncWidth();
    EXPECT_EQ(loose.size(), QSize(30, 20));

    QWidget plain;
    plain.resize(300, 300);
    auto* child = new ClipWidthView(&plain);
    child->resize(30, 20);
    plain.resize(400, 400);
    EXPECT_EQ(child->size(), QSize(30, 20));
}

}  // namespace
