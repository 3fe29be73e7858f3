// Every overlay and sheet in the narrowest window, in German and English, at
// scale 1 and 1.5: each laid-out text fits its frame, wraps, or ends in "…"
// with the whole text in its tool tip and accessible name; so does each text
// a view draws itself (rows, hints, headers, a field's text or placeholder),
// a field at rest showing where its text begins; each control that takes the
// keyboard shows the kit's focus ring whole, inside itself; and nothing is
// cut by the frame that holds it. Some places are looked at more closely:
// the new-session sheet keeps its start line in view and its rows' texts
// clear of the selection frame, and an extension switched on that fails at
// once leaves the overlay as wide as its content in a wide window.
#include "ExtensionDelegate.h"

#include "app/MenuCommands.h"
#include "extensions/ExtensionManager.h"
#include "extensionviews/ExtensionRow.h"
#include "extensionviews/ExtensionsModel.h"
#include "extensionviews/ExtensionsView.h"
#include "app/QuitController.h"
#include "app/SessionActions.h"
#include "localmodels/LocalFeature.h"
#include "localmodels/LocalSettings.h"
#include "model/FolderIndex.h"
#include "model/SettingsDefaults.h"
#include "model/LocalModelFailure.h"
#include "newsession/AgentPickModel.h"
#include "newsession/AgentPickView.h"
#include "newsession/NewSessionModel.h"
#include "newsession/NewSessionView.h"
#include "newsession/QuickStartModel.h"
#include "newsession/QuickStartView.h"
#include "newsession/RowListView.h"
#include "palette/PaletteWindow.h"
#include "ui/ElidedLabel.h"
#include "ui/EditGroupView.h"
#include "ui/InstrumentKeyStyle.h"
#include "ui/InstrumentWell.h"
#include "ui/KeyboardFocusRing.h"
#include "ui/Localization.h"
#include "ui/OverlayPanel.h"
#include "ui/OverlayScrollStyle.h"
#include "ui/OverlayScroller.h"
#include "ui/PathField.h"
#include "ui/RenameSessionView.h"
#include "ui/SheetPresenter.h"
#include "ui/ThemeNotifier.h"
#include "ui/ToggleSwitch.h"

#include "PaintedTexts.h"
#include "support/DemoLocalModels.h"
#include "support/EventLoopWait.h"
#include "support/QtPrint.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QTest>
#include <QToolTip>

using namespace quenmar;
using namespace std::chrono_literals;

namespace {

// ---- what is checked

bool showsWhole(const QString& tip, const QString& text)
{
    return QTextDocumentFragment::fromHtml(tip).toPlainText().simplified().contains(text.simplified());
}

QString accessibleName(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

QString describe(QWidget* widget, const QString& text)
{
    return QStringLiteral("%1 „%2“").arg(QString::fromLatin1(widget->metaObject()->className()), text.left(60));
}

// What is wrong with a text that ends in "…", or nothing.
template <class Cutting>
std::optional<QString> cutWithoutWholeText(Cutting* widget)
{
    if (!widget->isElided())
        return std::nullopt;
    if (widget->sizeHint().width() <= widget->width())
        return QStringLiteral("cut though it has the room it asks for");
    if (!showsWhole(widget->effectiveToolTip(), widget->text()))
        return QStringLiteral("cut without the whole text in its tool tip");
    if (accessibleName(widget) != widget->text())
        return QStringLiteral("cut without the whole text as its accessible name");
    return std::nullopt;
}

// A text that does not show whole, or nothing.
std::optional<QString> cutText(QLabel* label)
{
    const QString text = label->text();
    if (text.isEmpty())
        return std::nullopt;
    if (auto* elided = qobject_cast<ElidedLabel*>(label))
        return cutWithoutWholeText(elided);
    const QSize needs = label->minimumSizeHint();
    const QRect box = label->rect();
    if (needs.width() > box.width())
        return QStringLiteral("needs %1 points, has %2").arg(needs.width()).arg(box.width());
    const int height = label->wordWrap() ? label->heightForWidth(box.width()) : needs.height();
    if (height > box.height())
        return QStringLiteral("needs %1 points high, has %2").arg(height).arg(box.height());
    return std::nullopt;
}

std::optional<QString> cutText(QAbstractButton* button)
{
    if (button->text().isEmpty())
        return std::nullopt;
    if (auto* key = qobject_cast<InstrumentKeyStyle*>(button))
        return cutWithoutWholeText(key);
    const int needs = button->sizeHint().width();
    if (needs > button->width())
        return QStringLiteral("needs %1 points, has %2").arg(needs).arg(button->width());
    return std::nullopt;
}

// Whether an ancestor below `root` cuts this part of the widget (all of it
// by default); the content of a scroll area may go beyond its view where it
// scrolls to it.
bool cutByFrame(QWidget* widget, QWidget* root, std::optional<QRect> part = std::nullopt)
{
    QRect box = part.value_or(widget->rect());
    for (QWidget* at = widget; at != root && at->parentWidget(); at = at->parentWidget()) {
        QWidget* parent = at->parentWidget();
        auto* area = qobject_cast<QAbstractScrollArea*>(parent->parentWidget());
        if (area && area->viewport() == parent && area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            return false;
        box = box.translated(at->pos());
        if (!parent->rect().contains(box))
            return true;
    }
    return false;
}

// What the widget says when the pointer rests on this point.
QString toolTipAt(QWidget* widget, QPoint point)
{
    QHelpEvent event(QEvent::ToolTip, point, widget->mapToGlobal(point));
    QApplication::sendEvent(widget, &event);
    const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    return text;
}

// What is wrong with a text the widget draws itself, or nothing: cut by its
// own frame or clip without "…", cut by a frame around it, or ending in
// "…" without the whole text under the pointer.
std::optional<QString> paintedProblem(QWidget* widget, QWidget* root, const test::PaintedText& painted)
{
    if (painted.cutShort())
        return QStringLiteral("draws it cut off at %1 of %2 points").arg(painted.shown.width()).arg(painted.box.width());
    if (cutByFrame(widget, root, painted.shown.toAlignedRect().adjusted(1, 1, -1, -1)))
        return QStringLiteral("draws it where the frame that holds it cuts it");
    // A field at rest shows where its text begins.
    if (auto* field = qobject_cast<QLineEdit*>(widget); field && !field->hasFocus() && !field->text().isEmpty() &&
                                                         !field->displayText().startsWith(painted.text.left(8)))
        return QStringLiteral("shows the end of its text, not its start");
    // Labels and keys that cut their text are looked at as such.
    if (!painted.elided() || qobject_cast<ElidedLabel*>(widget) || qobject_cast<InstrumentKeyStyle*>(widget))
        return std::nullopt;
    // The part that shows, without the "…" that cut it.
    QString visible = painted.text;
    if (visible.endsWith(u'…'))
        visible.chop(1);
    else
        visible.remove(0, 1);
    visible = visible.trimmed();
    const QString tip = toolTipAt(widget, painted.shown.center().toPoint());
    if (!showsWhole(tip, visible) || QTextDocumentFragment::fromHtml(tip).toPlainText().size() <= visible.size())
        return QStringLiteral("cuts it with “…” without the whole text in a tool tip there");
    return std::nullopt;
}

bool takesKeyboard(QWidget* widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() &&
           !qobject_cast<QAbstractScrollArea*>(widget) && !qobject_cast<KeyboardFocusRing*>(widget);
}

// A field shows its focus through the well around it.
bool wellShowsFocus(QWidget* widget)
{
    return qobject_cast<QLineEdit*>(widget) && qobject_cast<InstrumentWell*>(widget->parentWidget());
}

std::optional<QString> ringProblem(QWidget* control)
{
    if (wellShowsFocus(control))
        return std::nullopt;
    for (auto* ring : control->findChildren<KeyboardFocusRing*>(Qt::FindDirectChildrenOnly)) {
        if (ring->control() != control)
            continue;
        if (!control->rect().contains(ring->geometry()))
            return QStringLiteral("its focus ring lies outside it");
        return std::nullopt;
    }
    return QStringLiteral("takes the keyboard without a focus ring");
}

// `exempt`: controls whose Part asks for no ring (the palette's query field,
// which holds the keyboard as long as the palette is open).
QStringList problems(QWidget* root, const QString& name, const QList<QWidget*>& exempt = {})
{
    QStringList found;
    const auto note = [&](QWidget* widget, const QString& text, const QString& problem) {
        found << QStringLiteral("%1: %2 %3").arg(name, describe(widget, text), problem);
    };
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (!widget->isVisibleTo(root) || qobject_cast<KeyboardFocusRing*>(widget))
            continue;
        QString text;
        std::optional<QString> cut;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            text = label->text();
            cut = cutText(label);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            text = button->text();
            cut = cutText(button);
        }
        if (cut)
            note(widget, text, *cut);
        if (auto* bar = qobject_cast<QScrollBar*>(widget); bar && !OverlayScroller::of(*bar))
            note(widget, text, QStringLiteral("is a classic scroll bar, not an overlay one"));
        const bool control = widget != root && !exempt.contains(widget) && takesKeyboard(widget);
        if (control) {
            if (const auto ring = ringProblem(widget))
                note(widget, text, *ring);
        }
        if ((control || !text.isEmpty()) && cutByFrame(widget, root))
            note(widget, text, QStringLiteral("is cut by the frame that holds it"));
        // What it draws itself: rows, hints, headers, a field's text.
        if (qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget))
            continue;
        for (const test::PaintedText& painted : test::paintedTexts(*widget)) {
            if (const auto problem = paintedProblem(widget, root, painted))
                note(widget, painted.text, *problem);
        }
    }
    return found;
}

// ---- the application with something in every overlay

struct Look {
    Settings::Language language;
    double scale;
};

class OverlayFit : public test::ExtensionDelegate, public ::testing::WithParamInterface<Look> {
protected:
    OverlayFit()
    {
        writeExtensions();
        // The application's style, with its overlay scroll bars.
        m_oldStyle = QApplication::style()->name();
        QApplication::setStyle(new OverlayScrollStyle);
        Settings::onLanguageChange = &Localization::apply;
        Settings::setLanguage(GetParam().language);
        Settings::setUIScale(GetParam().scale);
        ThemeNotifier::instance().applySettings();
        setLocalLlamaEnabled(true);
        // A field's text longer than the field.
        quenmarSettingsDefaults().setValue(QString::fromLatin1(LocalSettings::ollamaURLKey),
                                           QStringLiteral("http://127.0.0.1:9/abcdefghijklmnopqrstuvwxyz/ollama-im-flur"));
        LocalFeature(LocalFeature::sessionTitle).setModelID(QStringLiteral("ollama|qwen3:1.7b"));
        LocalFeature(LocalFeature::sessionTitle).setEnabled(true);

        AppDelegate::Services all;
        all.localModels = std::make_unique<test::DemoLocalModelServices>();
        makeDelegate(std::move(all));
        services->start({{"PATH", "/usr/bin:/bin"}, {"HOME", q(home.home())}});
        QWidget* main = window->window();
        main->show();
        QApplication::setActiveWindow(main);
        main->resize(1, 1);
        settle();
    }
    ~OverlayFit() override
    {
        delegate.reset();
        Settings::onLanguageChange = nullptr;
        Localization::apply(Settings::Language::de);
        QApplication::setStyle(m_oldStyle);
    }

    void writeExtensions()
    {
        test::writeFile(catalog / "notes" / "quenmar.json", R"json({"name":"notes","version":"0.3","apiVersion":1,
            "description":"Notizen je Projekt in der Seitenleiste, mit Suche über alle Projekte und einer Liste der zuletzt geänderten",
            "settings":[
              {"key":"sync","type":"bool","label":"Beim Wechsel der Session mit dem Ablageordner synchronisieren","default":true},
              {"key":"folder","type":"string","label":"Ablageordner für die Notizen aller Projekte","default":"~/notizen"},
              {"key":"sort","type":"choice","label":"Sortierung","default":"new",
               "options":[{"value":"new","label":"Neueste zuerst"},{"value":"name","label":"Nach Name"}]}]})json");
        test::writeFile(catalog / "notes" / "init.lua", "quenmar.log('bereit')\n");
        test::writeFile(catalog / "jira" / "quenmar.json", R"json({"name":"jira","version":"1.0","apiVersion":9})json");
        test::writeFile(catalog / "jira" / "init.lua", "\n");
        test::writeFile(catalog / "lint" / "quenmar.json", R"json({"name":"lint","version":"2.1","apiVersion":1})json");
        test::writeFile(catalog / "lint" / "init.lua", "error('luacheck_nicht_gefunden_im_PATH_der_Erweiterung_oder_im_Projektordner')\n");
        // Switched on in the overlay, it fails at once.
        test::writeFile(catalog / "sync" / "quenmar.json", R"json({"name":"sync","version":"0.1","apiVersion":1})json");
        test::writeFile(catalog / "sync" / "init.lua", "error('rsync_nicht_gefunden_im_PATH_der_Erweiterung_und_auch_nicht_unter_usr_local_bin')\n");
        Settings::setAcknowledgedExtensions({QStringLiteral("lint")});
        Settings::setEnabledExtensions({QStringLiteral("lint")});
    }

    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QApplication::processEvents();
        }
    }

    SheetPresenter& sheets() const { return delegate->sheets(); }

    QString m_oldStyle;

    // The problems of the overlay shown now, once it has settled; the
    // window's picture goes beside the other tests' pictures to be looked at.
    QStringList shown(const QString& name)
    {
        EXPECT_TRUE(test::waitFor([&] { return sheets().overlay() != nullptr; })) << name.toStdString();
        settle();
        keepPicture(name);
        OverlayPanel* overlay = sheets().overlay();
        return overlay ? problems(overlay, name) : QStringList{QStringLiteral("%1: not shown").arg(name)};
    }
    void keepPicture(const QString& name) const
    {
        const QDir folder(QStringLiteral(QUENMAR_SCREENSHOT_DIR));
        folder.mkpath(QStringLiteral("."));
        const QString look = QStringLiteral("fit-%1-%2-")
                                 .arg(GetParam().language == Settings::Language::de ? "de" : "en")
                                 .arg(GetParam().scale == 1.0 ? "1x" : "15x");
        window->window()->grab().save(folder.filePath(look + QString(name).replace(u' ', u'-') + ".png"));
    }
    // The new-session sheet keeps its start line in view, however low the
    // window: the list gives way first.
    QStringList startLineInView(NewSessionView& sheet) const
    {
        auto* scroll = qobject_cast<QAbstractScrollArea*>(sheets().overlay()->findChild<QScrollArea*>());
        QLabel* line = sheet.startLine();
        const QRect inView(line->mapTo(scroll->viewport(), QPoint()), line->size());
        if (scroll->viewport()->rect().contains(inView))
            return {};
        return {QStringLiteral("new session: the start line „%1“ lies below the sheet's view").arg(line->text())};
    }
    // The selected row's texts keep clear of its frame's outline, which lies
    // 6 points inside the frame's rectangle and is 1.5 points wide.
    static QStringList rowTextsClearOfTheFrame(NewSessionView& sheet)
    {
        auto* list = sheet.findChild<RowListView*>();
        const double s = currentUIScale();
        QStringList found;
        for (const NewSessionView::Line& line : sheet.lines()) {
            if (line.row != sheet.model().selected())
                continue;
            const QRectF clear = RowListView::selectionRect(line.rect).adjusted(9.5 * s, 0, -9.5 * s, 0);
            for (const test::PaintedText& painted : test::paintedTexts(*list)) {
                const bool inRow = line.rect.contains(painted.box.center());
                if (inRow && (painted.box.left() < clear.left() || painted.box.right() > clear.right()))
                    found << QStringLiteral("new session: „%1“ touches the selected row's frame").arg(painted.text);
            }
        }
        return found;
    }
    // An extension switched on that fails at once, in a wide window: the
    // overlay stays as wide as its content, its separators and hint whole.
    QStringList extensionSwitchedOnInAWideWindow()
    {
        QWidget* main = window->window();
        main->resize(1600, 1000);
        settle();
        delegate->menuCommands().menuExtensions();
        EXPECT_TRUE(test::waitFor([&] { return sheets().overlay() != nullptr; }));
        auto* view = sheets().overlay()->findChild<ExtensionsView*>();
        EXPECT_TRUE(view && view->row(QStringLiteral("sync")));
        if (!view || !view->row(QStringLiteral("sync")))
            return {QStringLiteral("extensions: no row of sync")};
        QTest::mouseClick(view->row(QStringLiteral("sync"))->toggle(), Qt::LeftButton);
        EXPECT_TRUE(test::waitFor([&] { return view->confirmation() != nullptr; }));
        settle();
        auto* enable = view->confirmation()->findChild<InstrumentKeyStyle*>();
        QTest::mouseClick(enable, Qt::LeftButton, {}, enable->rect().center());
        // Looked at while the failure shows: the extension starts again
        // after a pause, and fails again.
        ExtensionsModel* model = services->extensionsModel();
        const auto failureShows = [&] {
            return model->manager().state(QStringLiteral("sync")).is<ExtensionState::Failed>() &&
                   view->row(QStringLiteral("sync"))->stateLine()->text().contains(u"rsync");
        };
        QStringList found;
        for (int attempt = 0; attempt < 3; ++attempt) {
            EXPECT_TRUE(test::waitFor(failureShows, 20s));
            found = shown(QStringLiteral("extensions, sync switched on"));
            if (sheets().overlay()->width() > view->width())
                found << QStringLiteral("extensions: the overlay is %1 points wide, its content %2")
                             .arg(sheets().overlay()->width())
                             .arg(view->width());
            if (failureShows())
                break;
        }
        sheets().dismiss();
        main->resize(1, 1);
        settle();
        return found;
    }
    QStringList shownAndClosed(const QString& name)
    {
        QStringList found = shown(name);
        sheets().dismiss();
        settle();
        return found;
    }
};

TEST_P(OverlayFit, EveryTextFitsAndEveryFocusShowsInEveryOverlay)
{
    QStringList found;
    delegate->menuCommands().menuSettings();
    found << shownAndClosed(QStringLiteral("settings"));
    delegate->menuCommands().menuAbout();
    found << shownAndClosed(QStringLiteral("about"));
    delegate->menuCommands().menuStats();
    found << shownAndClosed(QStringLiteral("statistics"));

    ASSERT_TRUE(test::waitFor([&] { return services->extensionsModel() != nullptr; }));
    delegate->menuCommands().menuExtensions();
    ExtensionsModel* extensions = services->extensionsModel();
    EXPECT_TRUE(test::waitFor([&] { return extensions->manager().state("lint").is<ExtensionState::Failed>(); }, 20s));
    found << shown(QStringLiteral("extensions"));
    for (qsizetype i = 0; i < extensions->manager().found().size(); ++i) {
        extensions->select(int(i));
        found << shown(QStringLiteral("extensions #%1").arg(i));
    }
    sheets().dismiss();
    settle();
    found << extensionSwitchedOnInAWideWindow();

    Session working;
    working.id = QStringLiteral("c1");
    working.customName = QStringLiteral("Release-Notizen für die nächste Version schreiben");
    working.rawStatus = QStringLiteral("running");
    Session shell;
    shell.id = QStringLiteral("shell-1");
    shell.name = QStringLiteral("make -j8");
    shell.cwd = q(home.home()) + QStringLiteral("/code/parser");
    sheets().confirm(QuitController::quitTitle(true, 1), QuitController::quitMessage({working, shell}),
                     localized("Neu starten"), true, false, Settings::Ask::quit, [] {});
    found << shownAndClosed(QStringLiteral("restart"));
    sheets().showError(QStringLiteral("· build-box: claude stop ist fehlgeschlagen, der Prozess lief weiter"),
                       localizedCount("%n Sessions konnten nicht übernommen werden", 1));
    found << shownAndClosed(QStringLiteral("error"));

    const QString folder = q(home.home());
    EditGroupView::present(sheets(), {"g", "quenmar", "#a6e3a1", folder, {}, false, {}}, {}, true, {});
    found << shownAndClosed(QStringLiteral("new group"));
    EditGroupView::present(sheets(), {"r", "build-box", "#f9e2af", "/", {}, false, QString("build-box")}, {}, false, {});
    found << shownAndClosed(QStringLiteral("remote group"));
    Session session;
    session.id = QStringLiteral("abcd1234");
    session.cwd = folder;
    session.name = QStringLiteral("Fehler im Parser suchen");
    RenameSessionView::present(sheets(), session, {});
    found << shownAndClosed(QStringLiteral("rename"));

    auto* picker = new AgentPickModel(folder, {{AgentKind::claude, Settings::claudeSummary()},
                                               {AgentKind::pi, QStringLiteral("ollama/qwen3:0.6b")}});
    AgentPickView::present(sheets(), picker);
    found << shownAndClosed(QStringLiteral("agent choice"));

    delegate->showNewSession(std::nullopt);
    auto* newSession = sheets().overlay()->findChild<NewSessionView*>();
    ASSERT_NE(newSession, nullptr);
    // Looked at once the search for repositories is over: its line, which
    // ends in "…" of its own, shows only for a moment.
    const auto searched = [&] { return !newSession->model().index().scanning(); };
    ASSERT_TRUE(test::waitFor(searched));
    found << shown(QStringLiteral("new session"));
    // Folders to start in: rows, the first one selected.
    for (const char* name : {"parser-mit-einem-recht-langen-namen", "website", "notizen"})
        QDir().mkpath(folder + QStringLiteral("/code/") + QString::fromLatin1(name));
    newSession->field()->setText(folder + QStringLiteral("/code/"));
    ASSERT_TRUE(test::waitFor([&] { return newSession->model().candidates().size() >= 3 && searched(); }));
    found << shown(QStringLiteral("new session with folders"));
    found << startLineInView(*newSession) << rowTextsClearOfTheFrame(*newSession);
    sheets().dismiss();
    settle();

    // A model that fails with a long server error, over one project.
    QuickStartCandidate project;
    project.path = folder + QStringLiteral("/code/parser-mit-einem-recht-langen-namen");
    project.name = QStringLiteral("parser-mit-einem-recht-langen-namen");
    project.sessions = 1;
    auto* model = new QuickStartModel({project}, QStringLiteral("qwen3:0.6b"), [](const QString&, const QString&) {
        return QtFuture::makeExceptionalFuture<QString>(LocalModelFailure(QStringLiteral(
            "HTTP 400: Failed to initialize the model context: the requested context size exceeds what fits")));
    });
    model->beep = [] {};
    QuickStartView* quick = QuickStartView::present(sheets(), model);
    ASSERT_NE(quick, nullptr);
    quick->ideaField()->setText(QStringLiteral("Im Parser fehlt die Fehlerstelle"));
    quick->model().submit();
    ASSERT_TRUE(test::waitFor([&] { return quick->model().phase() == QuickStartModel::Phase::pick; }));
    found << shown(QStringLiteral("quick start"));
    quick->filterField()->setText(QStringLiteral("zzzz-nichts"));
    found << shownAndClosed(QStringLiteral("quick start, nothing found"));

    delegate->showPalette(QString());
    settle();
    keepPicture(QStringLiteral("palette"));
    const auto fields = delegate->palette().findChildren<QLineEdit*>();
    found << problems(&delegate->palette(), QStringLiteral("palette"), {fields.begin(), fields.end()});

    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(LanguagesAndScales, OverlayFit,
                         ::testing::Values(Look{Settings::Language::de, 1.0}, Look{Settings::Language::de, 1.5},
                                           Look{Settings::Language::en, 1.0}, Look{Settings::Language::en, 1.5}),
                         [](const ::testing::TestParamInfo<Look>& info) {
                             return std::string(info.param.language == Settings::Language::de ? "German" : "English") +
                                    (info.param.scale == 1.0 ? "AtScale1" : "AtScale15");
                         });

}  // namespace
