// The four questions before a stop or a close, over a real main window in a
// light and a dark theme, written as PNGs to look at.
#include "SessionKit.h"

#include "model/Settings.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>

using namespace quenmar;
using namespace quenmar::test;

namespace {

using QuestionsLook = SessionKit;

// Shows each of four confirm questions over the main window in both themes, checks its "don't ask"
// box and saves a picture of the window. The order inside the loops matters: the theme is applied
// before a question opens, pending events run before the window is grabbed, and the question is
// dismissed before the next one is shown.
TEST_F(QuestionsLook, EachQuestionWithItsBoxInLightAndDark)
{
    Session claude;
    claude.id = claude.sessionId = u"3f2a9c1e-7b4d-4e8a-9c2f-1a2b3c4d5e6f"_qs;
    claude.cwd = qs(project);
    claude.customName = u"Parser umbauen"_qs;
    // A copy of the first session with another id and no custom name, so the close question is
    // seen both with a name and without one.
    Session shell = claude;
    shell.id = u"shell-1"_qs;
    shell.customName.reset();
    const Group group{"g", "quenmar", "#a6e3a1", qs(project), {}, false, std::nullopt};
    // The first part of each pair only goes into the file name and the trace.
    const QList<std::pair<QString, ConfirmView::Question>> questions{
        {u"close-claude"_qs, SessionActions::closeSessionQuestion(claude)},
        {u"close-shell"_qs, SessionActions::closeSessionQuestion(shell)},
        {u"close-group"_qs, SessionActions::closeGroupQuestion(group, 3)},
        {u"stop"_qs, SessionActions::stopSessionQuestion(claude)},
    };
    // A fixed size keeps the pictures comparable between themes.
    delegate().mainWindow()->resize(1100, 720);
    const QDir folder(QStringLiteral(QUENMAR_SCREENSHOT_DIR));
    ASSERT_TRUE(folder.mkpath(u"."_qs));
    for (const QString& theme : {u"latte"_qs, u"mocha"_qs}) {
        Settings::setColorTheme(theme);
        delegate().applyAppearance();
        for (const auto& [name, q] : questions) {
            SCOPED_TRACE((theme + ' ' + name).toStdString());
            delegate().sheets().confirm(q.title, q.info, q.button, q.destructive, q.infoOnly, q.ask);
            // Lets the new sheet be laid out and painted; the visibility, the box position and the
            // grab all rely on that.
            QCoreApplication::processEvents();
            ConfirmView* shown = question();
            ASSERT_NE(shown, nullptr);
            ASSERT_NE(shown->dontAskBox(), nullptr);
            EXPECT_TRUE(shown->dontAskBox()->isVisible());
            EXPECT_FALSE(shown->dontAskBox()->isChecked());
            const QImage image = delegate().mainWindow()->grab().toImage();
            // The box lies inside the window's picture.
            const QRect box(shown->dontAskBox()->mapTo(delegate().mainWindow(), QPoint(0, 0)),
                            shown->dontAskBox()->size());
            EXPECT_TRUE(QRect(QPoint(0, 0), delegate().mainWindow()->size()).contains(box));
            // Gives for example question-stop-latte.png; two themes and four questions make eight
            // files.
            const QString path = folder.filePath(u"question-%1-%2.png"_qs.arg(name, theme));
            EXPECT_TRUE(image.save(path)) << path.toStdString();
            delegate().sheets().dismiss();
        }
    }
}

}  // namespace
