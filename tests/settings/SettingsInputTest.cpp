// The settings overlay driven as a user drives it, inside its overlay panel
// over a window: keys sent to the focused widget, clicks as press and
// release with the event loop running in between.
#include "localmodels/LocalSettings.h"
#include "platform/ClockTimer.h"
#include "settings/AppearanceSettings.h"
#include "settings/CustomizeSettings.h"
#include "settings/LlamaCppSettings.h"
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
#include "ui/ListFilter.h"
#include "ui/Localization.h"
#include "ui/OverlayPanel.h"
#include "ui/OverlayScroll.h"
#include "ui/PathField.h"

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
        model = new SettingsModel;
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
        delete panel;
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
