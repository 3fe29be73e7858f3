// The settings overlay driven as a user drives it, inside its overlay panel
// over a window: keys sent to the focused widget, clicks as press and
// release with the event loop running in between.
#include "localmodels/LocalSettings.h"
#include "platform/ClockTimer.h"
#include "settings/AppearanceSettings.h"
#include "settings/CustomizeSettings.h"
#include "settings/LlamaCppSettings.h"
#include "settings/LocalFeatureSettings.h"
#include "settings/LocalTextField.h"
#include "settings/OllamaSettings.h"
#include "settings/SessionsSettings.h"
#include "settings/SettingRow.h"
#include "settings/SettingsColumns.h"
#include "settings/SettingsMenuPicker.h"
#include "settings/SettingsModel.h"
#include "settings/SettingsPage.h"
#include "settings/SettingsTable.h"
#include "settings/SettingsView.h"
#include "ui/FilterBar.h"
#include "model/Settings.h"
#include "ui/ListFilter.h"
#include "ui/Localization.h"
#include "ui/OverlayPanel.h"
#include "ui/OverlayScroll.h"
#include "ui/OverlaySlide.h"
#include "ui/PathField.h"
#include "ui/ThemeNotifier.h"
#include "ui/DialogFootBar.h"

#include "FakeLocalAccess.h"
#include "SettingsFixture.h"
#include "support/ManualClock.h"
#include "support/QtPrint.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "support/OpenMenu.h"
#include "support/RowContents.h"

using namespace quenmar;
using namespace std::chrono_literals;

namespace {

class SettingsInputTest : public test::SettingsFixture {
protected:
    SettingsInputTest()
    {
        ClockTimer::recheck = 1ms;
        host.resize(1500, 1000);
        host.show();
        host.activateWindow();
        Settings::onLanguageChange = &Localization::apply;
        model = new SettingsModel;
        model->setClock(clock);
        model->attachLocalModels(&access);
        model->onApply = [this] { ++applies; };
        view = new SettingsView(model);
        panel = new OverlayPanel(view, OverlayPanel::Placement::fullWindow);
        panel->onPrimary = [this] { ++primaries; };
        panel->onCancel = [this] { ++cancels; };
        panel->attachTo(&host);
        settle();
    }
    ~SettingsInputTest() override
    {
        // What it would run after the test has gone.
        if (panel)
            view->model().onApply = nullptr;
        delete panel;
        Localization::apply(Settings::Language::de);
        Settings::onLanguageChange = nullptr;
        ClockTimer::recheck = 0ms;
    }

    template <class Block>
    Block& block() const
    {
        Block* found = view->findChild<Block*>();
        EXPECT_NE(found, nullptr);
        return *found;
    }

    // A click into the widget, then the event loop.
    static void click(QWidget* widget)
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settle();
    }
    // Keys to whatever has the keyboard, one at a time.
    static void type(const QString& text)
    {
        for (QChar c : text) {
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
            settle();
        }
    }
    static void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        settle();
    }

    // Lets the clock move on and the main thread run whatever is due.
    void pass(std::chrono::milliseconds time)
    {
        clock.advance(time);
        test::waitFor([] { return false; }, 30ms);
    }
    QString storedText(const char* key) const { return stored(key).toString(); }

    test::ManualClock clock;
    test::FakeLocalAccess access{clock};
    QWidget host;
    SettingsModel* model = nullptr;
    SettingsView* view = nullptr;
    QPointer<OverlayPanel> panel;
    int applies = 0;
    int primaries = 0;
    int cancels = 0;
};

// Return in a field acts on it and keeps the overlay, also once nothing
// waits: in the model search it closed the overlay and the query was gone.
TEST_F(SettingsInputTest, ReturnInAFieldActsOnItAndKeepsTheOverlay)
{
    setLocalLlamaEnabled(true);
    OllamaSettings& ollama = block<OllamaSettings>();
    LlamaCppSettings& llama = block<LlamaCppSettings>();
    llama.flags().bump();
    struct Case {
        const char* name;
        QLineEdit* field;
        QString typed;
        std::function<bool()> handedOn;
    };
    const Case cases[] = {
        {"a model to load loads", ollama.pullField()->edit(), "qwen3:0.6b",
         [&] { return access.pulled == QStringList{"qwen3:0.6b"} && ollama.pullField()->text().isEmpty(); }},
        {"a search runs at once", ollama.searchField()->edit(), "qwen",
         [&] { return access.searched == QStringList{"qwen"}; }},
        {"an address is checked at once", ollama.urlField()->edit(), "/x",
         [&] { return access.refreshed.count(LocalProviderKind::ollama) == 1; }},
        {"a llama.cpp path is checked at once", llama.binaryField()->edit(), "/opt/llama-server",
         [&] { return access.refreshed.count(LocalProviderKind::llamacpp) == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        access.refreshed.clear();
        click(c.field);
        ASSERT_EQ(QApplication::focusWidget(), c.field);
        type(c.typed);
        ASSERT_FALSE(c.handedOn());
        key(Qt::Key_Return);
        EXPECT_TRUE(c.handedOn());
        EXPECT_EQ(primaries, 0);
        EXPECT_EQ(QApplication::focusWidget(), c.field);
        // Nothing waits now, and Return still stays in the field.
        const QString text = c.field->text();
        pass(1s);
        key(Qt::Key_Return);
        EXPECT_EQ(primaries, 0);
        EXPECT_EQ(QApplication::focusWidget(), c.field);
        EXPECT_EQ(c.field->text(), text);
        EXPECT_TRUE(panel);
    }
    // The pause ends without a second check.
    clock.advance(2s);
    test::waitFor([] { return false; }, 50ms);
    EXPECT_EQ(access.refreshed.count(LocalProviderKind::llamacpp), 1);
}

// A path or a command is stored on Return, on leaving the field and on
// closing, never at a pause: a half-typed ~/projects/al became the start
// folder while the cursor was still in the field.
TEST_F(SettingsInputTest, APathOrCommandIsStoredOnReturnLeavingOrClosingNeverAtAPause)
{
    PathField* editor = block<SessionsSettings>().editorField();
    PathField* folder = block<SessionsSettings>().folderField();
    click(editor);
    const int revision = model->revision();
    type("code");
    EXPECT_EQ(applies, 0);
    EXPECT_EQ(model->revision(), revision);
    EXPECT_FALSE(stored("editorCommand").isValid());
    key(Qt::Key_Return);
    EXPECT_EQ(storedText("editorCommand"), "code");
    EXPECT_EQ(applies, 1);
    EXPECT_EQ(primaries, 0);

    type(" -w");
    pass(2s);
    EXPECT_EQ(storedText("editorCommand"), "code") << "a pause is no commit";
    EXPECT_EQ(applies, 1);

    key(Qt::Key_Backspace);
    click(folder);
    EXPECT_EQ(storedText("editorCommand"), "code -") << "leaving the field";
    const QString start = QDir::homePath() + "/proj";
    QDir().mkpath(start);
    folder->selectAll();
    type("~/pr");
    pass(2s);
    EXPECT_NE(storedText("startFolder"), "~/pr") << "a pause is no commit";
    type("oj");
    const int applied = applies;
    panel->hidePanel();
    ASSERT_TRUE(test::waitFor([&] { return !panel; }));
    EXPECT_EQ(storedText("startFolder"), "~/proj") << "closing";
    EXPECT_TRUE(test::waitFor([&] { return applies == applied + 1; }));
}

TEST_F(SettingsInputTest, ATypedImagePathIsStoredInItsNormalFormOnReturn)
{
    PathField* image = block<CustomizeSettings>().imageField();
    click(image);
    type("~/bilder/wand.png/");
    EXPECT_EQ(image->text(), "~/bilder/wand.png/") << "as typed while typing";
    EXPECT_FALSE(stored("workspace.backgroundImage").isValid());
    key(Qt::Key_Return);
    EXPECT_EQ(storedText("workspace.backgroundImage"), QDir::homePath() + "/bilder/wand.png");
    click(block<SessionsSettings>().editorField());
    EXPECT_EQ(image->text(), "~/bilder/wand.png") << "the stored form once the field is left";
}

TEST_F(SettingsInputTest, SlashWhileScrolledDownBringsTheSearchIntoView)
{
    QScrollArea* area = panel->scroll()->scrollPart();
    ASSERT_GT(area->verticalScrollBar()->maximum(), 0);
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    settle();
    click(block<AppearanceSettings>().rowTitled("Sprache")->control());
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    settle();
    key(Qt::Key_Slash);
    ASSERT_TRUE(view->filter().isOpen());
    QLineEdit* field = view->filterBar().field();
    EXPECT_EQ(QApplication::focusWidget(), field);
    const QRect shown(field->mapTo(area->viewport(), QPoint(0, 0)), field->size());
    EXPECT_TRUE(area->viewport()->rect().contains(shown)) << shown.y();
}

// Both ways: every page stays listed and shown, the keyboard stays on the
// language's picker, and "/" still searches.
TEST_F(SettingsInputTest, ALanguageChangeKeepsEveryPageAndTheKeyboard)
{
    const struct {
        const char* entry;
        const char* appearance;
    } switches[] = {{"🇬🇧  English", "Appearance"}, {"🇩🇪  Deutsch", "Darstellung"}};
    for (const auto& change : switches) {
        SCOPED_TRACE(change.entry);
        // The language's row comes first, under either name.
        auto* appearance = view->findChild<AppearanceSettings*>();
        auto* picker = qobject_cast<SettingsMenuPicker*>(
            static_cast<SettingRow*>(appearance->table().rows().first())->control());
        ASSERT_NE(picker, nullptr);
        test::whenMenuOpens([&](QMenu* menu) {
            for (QAction* action : menu->actions()) {
                if (action->text() == QString::fromUtf8(change.entry)) {
                    const QPoint at = menu->actionGeometry(action).center();
                    QTest::mouseClick(menu, Qt::LeftButton, {}, at);
                }
            }
        });
        click(picker);
        ASSERT_TRUE(test::waitFor([&] {
            auto* built = view->findChild<AppearanceSettings*>();
            return built && built->title() == change.appearance;
        }));
        // As the window manager does once the menu is gone.
        QApplication::setActiveWindow(&host);
        settle();
        const QList<SettingsBlock*> blocks = view->blocks();
        EXPECT_EQ(blocks.size(), 14);
        for (SettingsBlock* block : blocks)
            EXPECT_TRUE(block->isVisible() && block->height() > 0) << block->metaObject()->className();
        auto* focused = qobject_cast<SettingsMenuPicker*>(QApplication::focusWidget());
        ASSERT_NE(focused, nullptr);
        EXPECT_TRUE(view->findChild<AppearanceSettings*>()->isAncestorOf(focused));
        key(Qt::Key_Slash);
        EXPECT_TRUE(view->filter().isOpen());
        key(Qt::Key_Escape);
        EXPECT_FALSE(view->filter().isOpen());
        EXPECT_EQ(cancels, 0);
    }

    // Chosen from a hit of a German word, which the English pages lack: the
    // search ends, and the keyboard stays on the picker.
    key(Qt::Key_Slash);
    type("sprache");
    auto* appearance = view->findChild<AppearanceSettings*>();
    auto* picker = qobject_cast<SettingsMenuPicker*>(
        static_cast<SettingRow*>(appearance->table().rows().first())->control());
    ASSERT_TRUE(picker->isVisible());
    test::whenMenuOpens([](QMenu* menu) {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().last()).center());
    });
    click(picker);
    ASSERT_TRUE(test::waitFor([&] { return view->findChild<AppearanceSettings*>()->title() == "Appearance"; }));
    QApplication::setActiveWindow(&host);
    settle();
    EXPECT_FALSE(view->filter().isOpen());
    auto* kept = qobject_cast<SettingsMenuPicker*>(QApplication::focusWidget());
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(view->findChild<AppearanceSettings*>()->isAncestorOf(kept));
    EXPECT_TRUE(view->findChild<AppearanceSettings*>()->rowTitled("Language")->isVisible());
    type("q");
    EXPECT_EQ(view->filterBar().field()->text(), "") << "no key went into the search";
}

// The search's Return goes to the first hit in the pages built anew for a
// new language as in the first ones, not to the footer's "Fertig". The
// language is chosen by keys: the picker opens on the current language.
TEST_F(SettingsInputTest, TheSearchFindsTheFirstHitAfterALanguageChange)
{
    QWidget* done = nullptr;
    ASSERT_TRUE(test::waitFor([&] { return (done = panel->scroll()->footBar()) != nullptr; }));
    const struct {
        const char* word;
        const char* entry;
        const char* appearance;
    } changes[] = {{"sprache", "🇬🇧  English", "Appearance"}, {"language", "🇩🇪  Deutsch", "Darstellung"}};
    for (const auto& change : changes) {
        SCOPED_TRACE(change.word);
        panel->setFocus();
        key(Qt::Key_Slash);
        type(QString::fromLatin1(change.word));
        key(Qt::Key_Return);
        auto* picker = qobject_cast<SettingsMenuPicker*>(QApplication::focusWidget());
        ASSERT_NE(picker, nullptr) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        ASSERT_TRUE(view->findChild<AppearanceSettings*>()->isAncestorOf(picker));

        key(Qt::Key_Space);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(menu->activeAction(), nullptr) << "the menu opens on the current language";
        EXPECT_TRUE(menu->activeAction()->isChecked());
        for (int i = 0; i < 3 && menu->activeAction()->text() != QString::fromUtf8(change.entry); ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        ASSERT_EQ(menu->activeAction()->text(), QString::fromUtf8(change.entry));
        QTest::keyClick(menu, Qt::Key_Return);
        ASSERT_TRUE(test::waitFor([&] { return view->findChild<AppearanceSettings*>()->title() == change.appearance; }));
        QApplication::setActiveWindow(&host);
        settle();

        // The change ended the search of the old language's word.
        ASSERT_FALSE(view->filter().isOpen());
        key(Qt::Key_Slash);
        type(QString::fromLatin1(change.word == std::string("sprache") ? "language" : "sprache"));
        key(Qt::Key_Return);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_FALSE(done->isAncestorOf(focus)) << "not the footer's button";
        EXPECT_TRUE(view->findChild<AppearanceSettings*>()->isAncestorOf(focus)) << focus->metaObject()->className();
        EXPECT_TRUE(qobject_cast<SettingsMenuPicker*>(focus));
        key(Qt::Key_Escape);
    }
    EXPECT_EQ(cancels, 0);
    EXPECT_EQ(primaries, 0);
}

// Escape ends a search and leaves the keyboard on the control the hit led
// to, in view; Tab goes on from there. The page jumped to the top and Tab
// began at the first field: a download's "Abbrechen" took 55 Tabs.
TEST_F(SettingsInputTest, EscapeAfterAHitKeepsTheKeyboardWhereItLed)
{
    QScrollArea* area = panel->scroll()->scrollPart();
    panel->setFocus();
    key(Qt::Key_Slash);
    type("Pi-Sessions");
    key(Qt::Key_Return);
    QWidget* hit = QApplication::focusWidget();
    ASSERT_NE(hit, nullptr);
    ASSERT_TRUE(view->findChild<LocalFeatureSettings*>()->isAncestorOf(hit)) << hit->metaObject()->className();
    const QList<QWidget*> order = [&] {
        QList<QWidget*> chain;
        for (QWidget* w = hit->nextInFocusChain(); w != hit && chain.size() < 400; w = w->nextInFocusChain())
            chain.append(w);
        return chain;
    }();

    key(Qt::Key_Escape);
    EXPECT_FALSE(view->filter().isOpen());
    EXPECT_EQ(cancels, 0);
    ASSERT_EQ(QApplication::focusWidget(), hit);
    settle();
    const QRect shown(hit->mapTo(area->viewport(), QPoint(0, 0)), hit->size());
    EXPECT_TRUE(area->viewport()->rect().contains(shown)) << shown.y() << " of " << area->viewport()->height();
    key(Qt::Key_Tab);
    QWidget* next = QApplication::focusWidget();
    ASSERT_NE(next, nullptr);
    const qsizetype at = order.indexOf(next);
    EXPECT_GE(at, 0);
    for (qsizetype i = 0; i < at; ++i)
        EXPECT_FALSE((order[i]->focusPolicy() & Qt::TabFocus) && order[i]->isVisible() && order[i]->isEnabled())
            << "skipped " << order[i]->metaObject()->className();
}

// Tab in the start folder completes while there is something to complete
// and then moves on like any field; what was typed is stored only once the
// field is left.
TEST_F(SettingsInputTest, TabCompletesTheStartFolderThenMovesOn)
{
    QDir().mkpath(QDir::homePath() + "/projekte");
    PathField* folder = block<SessionsSettings>().folderField();
    const QVariant before = stored("startFolder");
    click(folder);
    folder->selectAll();
    type("~/proj");
    EXPECT_EQ(stored("startFolder"), before) << "nothing before the field is left";
    key(Qt::Key_Tab);
    EXPECT_EQ(folder->text(), "~/projekte");
    EXPECT_EQ(QApplication::focusWidget(), folder);
    key(Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), folder) << "nothing more to complete";
    EXPECT_TRUE(view->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(Settings::startFolder(), QDir::homePath() + "/projekte/");

    click(folder);
    folder->selectAll();
    type("~/gibt/es/nicht");
    EXPECT_EQ(Settings::startFolder(), QDir::homePath() + "/projekte/");
    key(Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), folder);
    EXPECT_EQ(storedText("startFolder"), "~/gibt/es/nicht") << "stored as the field is left";
    EXPECT_EQ(primaries + cancels, 0);
}

// Every stop of Tab through the whole overlay shows that it has the
// keyboard, in both themes: the control looks different with it.
TEST_F(SettingsInputTest, EveryTabStopShowsItsFocus)
{
    // Until it has slid in, the overlay shows faded.
    ASSERT_TRUE(test::waitFor([&] { return panel->slide().opacity() >= 1 && !panel->slide().running(); }));
    for (const char* theme : {"instrument-dark", "instrument-light"}) {
        SCOPED_TRACE(theme);
        Settings::setColorTheme(QString::fromLatin1(theme));
        ThemeNotifier::instance().applySettings();
        settle();
        panel->setFocus();
        QList<QWidget*> seen;
        for (;;) {
            key(Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            ASSERT_TRUE(focus && panel->isAncestorOf(focus));
            if (seen.contains(focus))
                break;
            seen.append(focus);
            SCOPED_TRACE(focus->metaObject()->className());
            const QRect area = QRect(focus->mapTo(&host, QPoint()), focus->size()).adjusted(-4, -4, 4, 4);
            const QImage with = host.grab(area).toImage();
            panel->setFocus();
            const QImage without = host.grab(area).toImage();
            EXPECT_NE(with, without);
            focus->setFocus(Qt::TabFocusReason);
        }
        EXPECT_GT(seen.size(), 40);
    }
}

LocalModels::Pull download(std::int64_t completed)
{
    return {{LocalProviderKind::ollama, "qwen3:0.6b"}, {QStringLiteral("pulling"), completed, 100}, std::nullopt};
}

// Progress comes about ten times a second: a click whose press and release
// have a report between them still counts, and the keyboard stays put.
TEST_F(SettingsInputTest, ACancelClickSurvivesAProgressReportAndKeepsTheKeyboard)
{
    OllamaSettings& ollama = block<OllamaSettings>();
    access.downloads = {download(10)};
    emit access.changed();
    settle();
    QWidget* row = nullptr;
    for (QWidget* shown : ollama.shownRows())
        if (shown->objectName() == "ollama|qwen3:0.6b")
            row = shown;
    ASSERT_NE(row, nullptr);
    QPointer<QAbstractButton> cancel = test::buttonTitled(row, "Abbrechen");
    ASSERT_TRUE(cancel);

    // From the download field the keyboard goes on to the download's key.
    click(ollama.pullField()->edit());
    key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), cancel.data());
    for (std::int64_t done = 20; done <= 60; done += 10) {
        access.downloads = {download(done)};
        emit access.changed();
        settle();
    }
    EXPECT_EQ(QApplication::focusWidget(), cancel.data());

    const QPoint at = cancel->rect().center();
    QTest::mousePress(cancel, Qt::LeftButton, {}, at);
    settle();
    access.downloads = {download(70)};
    emit access.changed();
    settle();
    ASSERT_TRUE(cancel) << "the row was built anew under the pressed button";
    QTest::mouseRelease(cancel, Qt::LeftButton, {}, at);
    settle();
    EXPECT_EQ(access.cancelled, (QList<LocalModelRef>{{LocalProviderKind::ollama, "qwen3:0.6b"}}));
}

}  // namespace
