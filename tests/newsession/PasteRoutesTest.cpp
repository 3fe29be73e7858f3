// Text with a line break pasted into the sheets' fields by every way Linux
// offers: the model always gets what the field shows.
#include "NewSessionKit.h"
#include "support/QtPrint.h"

#include "newsession/NewSessionView.h"
#include "newsession/QuickStartView.h"
#include "ui/PathField.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QTest>

using namespace quenmar;
using namespace quenmar::test;

namespace {

// Both tests run the whole table against a fresh view, and a route works on whatever the field
// already holds, at its cursor.
struct Route {
    const char* name;
    std::function<bool(PathField&)> paste;  // false where the platform has no such way
};

// The routes carry different breaks on purpose: "\n", the two characters "\r\n", and U+2028. All
// must vanish, so "co", break, "de" ends up as "code" with no space in between.
const Route routes[] = {
    {"Ctrl+V",
     [](PathField& field) {
         QGuiApplication::clipboard()->setText(u"co\nde"_qs);
         QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
         return true;
     }},
    {"the menu bar's Einsetzen (Ctrl+Shift+V)",
     [](PathField& field) {
         QGuiApplication::clipboard()->setText(u"co\r\nde"_qs);
         // What the menu command does with the focused field.
         return QMetaObject::invokeMethod(&field, "paste");
     }},
    {"the context menu",
     [](PathField& field) {
         QGuiApplication::clipboard()->setText(u"co\u2028de"_qs);
         // The caller owns the menu that createStandardContextMenu() returns, hence the
         // unique_ptr.
         std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
         for (QAction* action : menu->actions()) {
             // The mnemonic's ampersand may stand inside the word, which would defeat the
             // comparison of its start.
             const QString text = action->text().remove(u'&');
             // The label depends on the language and may go on with the shortcut, so only its
             // start is compared, and only if the object name does not match.
             if (action->objectName() == u"edit-paste" || text.startsWith(u"Paste") || text.startsWith(u"Einfügen")) {
                 action->trigger();
                 return true;
             }
         }
         // Returning true after the failure lets the test go on to its text checks instead of
         // passing the route off as unsupported.
         ADD_FAILURE() << "no paste in the context menu";
         return true;
     }},
    {"a middle click",
     [](PathField& field) {
         if (!QGuiApplication::clipboard()->supportsSelection())
             return false;
         // A middle click pastes the primary selection, not the ordinary clipboard that the other
         // routes fill.
         QGuiApplication::clipboard()->setText(u"co\nde"_qs, QClipboard::Selection);
         QTest::mouseClick(&field, Qt::MiddleButton, {}, field.rect().center());
         return true;
     }},
    {"a drop",
     [](PathField& field) {
         // The events only point to the data, so it must outlive both of them.
         QMimeData data;
         data.setText(u"co\nde"_qs);
         const QPoint at = field.rect().center();
         QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
         QCoreApplication::sendEvent(&field, &enter);
         QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
         QCoreApplication::sendEvent(&field, &drop);
         return true;
     }},
};

class PasteRoutes : public NewSessionKit {};

TEST_F(PasteRoutes, TheNewSessionQueryIsWhatTheFieldShows)
{
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        // release() below empties m_model, so a new round has to fill it again.
        model();
        NewSessionView view(m_model.release());
        view.show();
        view.field()->setFocus();
        if (!route.paste(*view.field()))
            continue;
        QCoreApplication::processEvents();
        EXPECT_EQ(view.field()->text(), u"code");
        EXPECT_EQ(view.model().query(), u"code");
    }
}

TEST_F(PasteRoutes, TheQuickStartIdeaIsWhatTheFieldShows)
{
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        QuickStartView view(new QuickStartModel({}, std::nullopt, {}));
        view.show();
        view.ideaField()->setFocus();
        // The typed start shows that a paste inserts into the idea and does not replace it: "Idee:
        // " and "code" give "Idee: code".
        QTest::keyClicks(view.ideaField(), u"Idee: "_qs);
        if (!route.paste(*view.ideaField()))
            continue;
        QCoreApplication::processEvents();
        EXPECT_EQ(view.ideaField()->text(), u"Idee: code");
        EXPECT_EQ(view.model().idea(), u"Idee: code");
    }
}

}  // namespace
