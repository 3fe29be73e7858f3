/*
 * Renders the group and rename sheets in a light and a dark theme, saves each window as a PNG and
 * checks a few colours in the pixels. For each theme the look is applied first, then sheets are
 * presented one after another and shot. The colour checks look only inside the area of one widget,
 * so the same colour elsewhere in the window does not count.
 */
#include "ui/ColorTheme.h"
#include "ui/EditGroupModel.h"
#include "ui/EditGroupView.h"
#include "ui/RenameSessionView.h"

#include "support/QtPrint.h"
#include "SheetHost.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QTest>

using quenmar::ColorTheme;
using quenmar::EditGroupView;
using quenmar::Group;

namespace {

// Allows a difference of 16 per channel and ignores alpha: 100 and 116 match, 100 and 117 do not.
bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 16 && std::abs(a.green() - b.green()) <= 16 &&
           std::abs(a.blue() - b.blue()) <= 16;
}

class SheetLookTest : public quenmar::test::SheetHostTest {
protected:
    // The window with the sheet, saved for people to look at.
    QImage shoot(const QString& name)
    {
        settle();
        QTest::qWait(50);
        const QImage image = m_controller->window()->grab().toImage();
        const QDir folder(QStringLiteral(QUENMAR_SCREENSHOT_DIR));
        // mkpath(".") creates the folder itself with any missing parents, and also succeeds when
        // it already exists.
        EXPECT_TRUE(folder.mkpath(u"."_qs));
        EXPECT_TRUE(image.save(folder.filePath(name + u".png"_qs)));
        return image;
    }
    // Whether any pixel of `widget`'s area in the window has `color`, give
    // or take what smoothing the edges of text does.
    bool shows(const QImage& image, QWidget* widget, const QColor& color) const
    {
        // Widget geometry is in logical units, the grabbed image in device pixels. At a ratio of
        // 2, a 100 by 30 widget at (10, 20) covers 200 by 60 pixels from (20, 40).
        const qreal ratio = image.devicePixelRatio();
        const QRect area(widget->mapTo(m_controller->window(), QPoint(0, 0)) * ratio, widget->size() * ratio);
        // QRect's bottom() and right() are the last row and column inside the area, hence <=.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (near(image.pixelColor(x, y), color))
                    return true;
        return false;
    }
};

TEST_F(SheetLookTest, TheSheetsInTheLightAndTheDarkTheme)
{
    QDir().mkpath(QDir::homePath() + u"/dev/quenmar"_qs);
    const Group fresh{u"n"_qs, u"quenmar"_qs, u"#a6e3a1"_qs, QDir::homePath() + u"/dev/quenmar"_qs, {}, false, {}};
    const Group lost{u"e"_qs, u"website"_qs, u"#89b4fa"_qs, u"/home/demo/website"_qs, {}, false, {}};
    const Group remote{u"r"_qs, u"build-box"_qs, u"#f9e2af"_qs, QDir::homePath(), {}, false, u"build-box"_qs};
    quenmar::Session session;
    session.id = u"abcd1234"_qs;
    session.cwd = u"/work/quenmar"_qs;
    session.name = u"Fehler im Parser suchen"_qs;

    for (const QString& theme : {u"instrument-light"_qs, u"instrument-dark"_qs}) {
        applyLook(theme, 1.0);
        const QString suffix = theme.section(u'-', 1);
        // Read after applyLook, so that the expected colours belong to the theme being drawn.
        const ColorTheme colors = ColorTheme::current();

        EditGroupView::present(m_presenter, fresh, {}, true, {});
        shoot(u"group-sheet-new-"_qs + suffix);

        // Each new sheet takes the place of the one before without a dismiss, so a returned view
        // is used only until the next present.
        auto* existing = EditGroupView::present(m_presenter, lost, {}, false, {});
        existing->model().setFolder(u"~/nirgends"_qs);
        const QImage withError = shoot(u"group-sheet-error-"_qs + suffix);
        EXPECT_TRUE(shows(withError, existing->hintLabel(), colors.errorText)) << theme.toStdString();
        // The chosen swatch is ringed in the text colour.
        EXPECT_TRUE(shows(withError, existing->swatches().at(3), colors.fg)) << theme.toStdString();
        // The neighbouring swatch is the counter-check: the text colour must mark the chosen one
        // alone.
        EXPECT_FALSE(shows(withError, existing->swatches().at(4), colors.fg)) << theme.toStdString();

        auto* far = EditGroupView::present(m_presenter, remote, {}, false, {});
        const QImage remoteShot = shoot(u"group-sheet-remote-"_qs + suffix);
        EXPECT_FALSE(shows(remoteShot, far->hintLabel(), colors.errorText)) << theme.toStdString();

        quenmar::RenameSessionView::present(m_presenter, session, {});
        shoot(u"rename-sheet-"_qs + suffix);
        m_presenter.dismiss();
    }
}

}  // namespace
