/*
 * Drives a terminal widget that runs real /bin/sh scripts and checks what a Ctrl+click on its text
 * opens, how the end of the process is announced, and which keys and clicks the widget takes. The
 * fixture lays out a small project and a view, and its helpers run a script, wait for its output
 * and click a word. A click ends either in onOpenPath, collected in openedPaths, or in openLink,
 * collected in opened, and the tests compare both lists. Scripts whose words get clicked end in a
 * sleep, so the shell is still there when the click is resolved.
 */
#include "sessions/QuenmarTerminalView.h"
#include "support/Fixtures.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <QAction>
#include <QDesktopServices>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <csignal>

using quenmar::QuenmarTerminalView;

namespace {

constexpr int kWait = 5000;

// Records what would have gone to the system's opener, and with
// `toSystem` hands it on there.
class RecordingView : public QuenmarTerminalView {
public:
    using QuenmarTerminalView::QuenmarTerminalView;
    QStringList opened;
    bool toSystem = false;

protected:
    // Recorded before the hand-on, so the list also holds the tokens the base class then keeps
    // from the system.
    void openLink(const QString& text) override
    {
        opened.append(text);
        if (toSystem)
            QuenmarTerminalView::openLink(text);
    }
};

// Stands in for the desktop's browser and mail program.
class UrlReceiver : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by the name given to setUrlHandler, so it has to stay a slot and
    // keep the name used there.
    void open(const QUrl& url) { urls.append(url); }
};

class QuenmarTerminalViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The same relative path exists in two folders, so the path a click reports shows which
        // folder it was resolved against.
        quenmar::test::writeFile(project() / "src/a.c", "int main;\n");
        quenmar::test::writeFile(project() / "sub/src/a.c", "int other;\n");
        view.resize(800, 300);
        view.show();
    }
    void TearDown() override
    {
        // The negative number addresses the process group, so a sleep started by the script goes
        // down with its shell. Asked only while a process runs, because a group number of 0 would
        // mean the test's own group.
        if (view.isProcessRunning())
            ::kill(-view.processId(), SIGKILL);
    }
    std::filesystem::path project() const { return home.root() / "project"; }
    QString q(const std::filesystem::path& p) const { return QString::fromStdString(p.string()); }

    // A failed start leaves only this helper; the test itself then stops at its wait for the
    // output.
    void run(const QString& script)
    {
        auto started = view.startProcess(u"/bin/sh"_qs, {u"-c"_qs, script}, {u"PATH=/usr/bin:/bin"_qs}, u"sh"_qs,
                                         q(project()));
        ASSERT_TRUE(started) << started.error().message;
    }
    bool shows(const QString& text)
    {
        return QTest::qWaitFor([&] { return view.bufferText().contains(text); }, kWait);
    }
    // Ctrl+click on the first cell of `text` in the visible rows.
    void ctrlClick(const QString& text)
    {
        // Lets the event loop run a little before the rows are read, so output still arriving does
        // not move the word between the search and the click.
        QTest::qWait(30);
        const QStringList rows = view.visibleRows();
        for (int row = 0; row < rows.size(); ++row) {
            // The first row holding the text wins, so the text must not occur further up inside
            // another word.
            const qsizetype column = rows[row].indexOf(text);
            if (column < 0)
                continue;
            const QSizeF cell = view.cellSize();
            // Cell units become pixels from the viewport's corner, and the halves aim at the
            // middle of a cell rather than its edge. Text found at column 9 in cells 8 pixels wide
            // gives x = 10.5 * 8 = 84.
            const QPoint at(int((column + 1.5) * cell.width()), int((row + 0.5) * cell.height()));
            QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, at);
            return;
        }
        FAIL() << "not on screen: " << text.toStdString();
    }

    quenmar::test::TempHome home;
    RecordingView view;
    QList<std::pair<QString, bool>> openedPaths;
};

TEST_F(QuenmarTerminalViewTest, ClickedPathOpensTheFileRelativeToTheChildsFolder)
{
    view.linkBase = q(project());
    view.onOpenPath = [&](const QString& path, bool isFolder) { openedPaths.append({path, isFolder}); };
    // Each token carries something that is not part of the path: a line, a column and a full stop
    // after the file, brackets and a full stop around the folder.
    run(u"echo 'error in src/a.c:12:3.'; echo 'see (sub).'; sleep 30"_qs);
    ASSERT_TRUE(shows(u"see"_qs));
    ctrlClick(u"src/a.c"_qs);
    ctrlClick(u"(sub)"_qs);
    ASSERT_EQ(openedPaths.size(), 2);
    EXPECT_EQ(openedPaths[0], std::make_pair(q(project() / "src/a.c"), false));
    EXPECT_EQ(openedPaths[1], std::make_pair(q(project() / "sub"), true));
    EXPECT_TRUE(view.opened.isEmpty());
}

TEST_F(QuenmarTerminalViewTest, RelativePathsFollowTheShellIntoItsFolder)
{
    view.linkBase = q(project());
    view.onOpenPath = [&](const QString& path, bool isFolder) { openedPaths.append({path, isFolder}); };
    // linkBase stays the project folder, where src/a.c exists too, so only following the cd leads
    // to sub/src/a.c.
    run(u"cd sub; echo src/a.c,; sleep 30"_qs);
    ASSERT_TRUE(shows(u"src/a.c,"_qs));
    ctrlClick(u"src/a.c"_qs);
    ASSERT_EQ(openedPaths.size(), 1);
    EXPECT_EQ(openedPaths[0].first, q(project() / "sub/src/a.c"));
}

TEST_F(QuenmarTerminalViewTest, LinksAndUnknownTokens)
{
    view.linkBase = q(project());
    view.onOpenPath = [&](const QString& path, bool isFolder) { openedPaths.append({path, isFolder}); };
    run(u"echo 'visit https://example.com/docs, or missing/file.txt.'; sleep 30"_qs);
    ASSERT_TRUE(shows(u"visit"_qs));
    ctrlClick(u"https://"_qs);
    ctrlClick(u"missing/"_qs);
    // The comma after the link is gone, and the path to a file that does not exist reached neither
    // list.
    EXPECT_EQ(view.opened, QStringList{u"https://example.com/docs"_qs});
    EXPECT_TRUE(openedPaths.isEmpty());
}

// A remote tile has no folder to find files in: its tokens reach the
// opener, and of them only the links (a scheme in front) leave the
// application; a plain word is not taken for a web address.
TEST_F(QuenmarTerminalViewTest, RemoteTileOpensOnlyLinks)
{
    UrlReceiver receiver;
    // URL handlers hold for the whole process, so they are taken back below while the receiver
    // still exists.
    for (const char* scheme : {"http", "https", "mailto"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &receiver, "open");
    // linkBase is left unset in this test, which is what makes the tile a remote one.
    view.toSystem = true;
    view.onOpenPath = [&](const QString& path, bool isFolder) { openedPaths.append({path, isFolder}); };
    run(u"echo 'src/a.c:12:3. example.org, deploy mailto:a@b.de https://example.com/x'; sleep 30"_qs);
    ASSERT_TRUE(shows(u"example.org"_qs));
    for (const QString& token : {u"src/a.c"_qs, u"example.org"_qs, u"deploy"_qs, u"mailto:"_qs, u"https://"_qs})
        ctrlClick(token);
    for (const char* scheme : {"http", "https", "mailto"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    EXPECT_EQ(view.opened, (QStringList{u"src/a.c:12:3"_qs, u"example.org"_qs, u"deploy"_qs, u"mailto:a@b.de"_qs,
                                        u"https://example.com/x"_qs}));
    EXPECT_EQ(receiver.urls, (QList<QUrl>{QUrl(u"mailto:a@b.de"_qs), QUrl(u"https://example.com/x"_qs)}));
    EXPECT_TRUE(openedPaths.isEmpty());
}

TEST_F(QuenmarTerminalViewTest, ReportsTheEndOnceThroughOnExit)
{
    QList<std::optional<int>> statuses;
    int signalled = 0;
    QObject::connect(&view, &QuenmarTerminalView::processExited, [&] { ++signalled; });
    // The handler clears itself, as the attach manager's does.
    view.onExit = [&](std::optional<int> status) {
        statuses.append(status);
        // Last in the handler, because the assignment may destroy the closure that is running; its
        // captures must not be used afterwards.
        view.onExit = nullptr;
    };
    run(u"printf hi; exit 3"_qs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !statuses.isEmpty(); }, kWait));
    // Gives a second report the time to arrive, so that the counts below really show one.
    QTest::qWait(50);
    EXPECT_EQ(statuses, QList<std::optional<int>>{3});
    EXPECT_EQ(signalled, 1);
    EXPECT_EQ(view.visibleRows().first(), u"hi");
}

TEST_F(QuenmarTerminalViewTest, PlainKeysReachTheTerminalBeforeWindowShortcuts)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* terminal = new QuenmarTerminalView;
    layout->addWidget(terminal);
    int ctrlR = 0;
    int returns = 0;
    int ctrlShiftR = 0;
    auto addShortcut = [&](QKeySequence keys, int& counter) {
        auto* action = new QAction(&window);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        // The reference parameter names the caller's variable, so the action can still count there
        // after addShortcut has returned.
        QObject::connect(action, &QAction::triggered, [&counter] { ++counter; });
        window.addAction(action);
    };
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), ctrlR);
    addShortcut(QKeySequence(Qt::Key_Return), returns);
    addShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), ctrlShiftR);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    terminal->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminal->hasFocus(); }, kWait));

    // Raw mode passes Return on as 0d instead of turning it into a line feed, and "ready" comes
    // only after stty, so no key is sent too early. dd takes exactly two bytes and od prints them
    // in hex: Ctrl+R is 12 and Return 0d, hence "12 0d".
    auto started = terminal->startProcess(
        u"/bin/sh"_qs, {u"-c"_qs, u"stty raw -echo; echo ready; dd bs=1 count=2 2>/dev/null | od -An -tx1; sleep 30"_qs},
        {u"PATH=/usr/bin:/bin"_qs}, {}, {});
    ASSERT_TRUE(started);
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminal->bufferText().contains(u"ready"); }, kWait));
    QTest::keyClick(terminal, Qt::Key_R, Qt::ControlModifier);
    QTest::keyClick(terminal, Qt::Key_Return);
    QTest::keyClick(terminal, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return terminal->bufferText().contains(u"12 0d"); }, kWait))
        << terminal->bufferText().toStdString();
    EXPECT_EQ(ctrlR, 0);
    EXPECT_EQ(returns, 0);
    // Ctrl+Shift+R is the one combination of the three the terminal leaves to the window.
    EXPECT_EQ(ctrlShiftR, 1);
    ::kill(-terminal->processId(), SIGKILL);
}

TEST_F(QuenmarTerminalViewTest, ClicksOnDecorationFocusTheTerminal)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QPushButton(u"anderes"_qs);
    auto* terminal = new QuenmarTerminalView;
    layout->addWidget(other);
    layout->addWidget(terminal);
    auto* badge = new QLabel(u"Abzeichen"_qs, terminal);
    badge->setGeometry(10, 10, 120, 30);
    auto* button = new QPushButton(u"x"_qs, terminal);
    button->setGeometry(200, 10, 40, 30);
    int pressed = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++pressed; });
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The focus starts elsewhere, so finding it on the terminal afterwards can only be the click's
    // doing.
    other->setFocus();

    // Through the window, which finds the widget under the pointer.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, badge->mapTo(&window, QPoint(20, 10)));
    EXPECT_TRUE(terminal->hasFocus());
    // A child that handles clicks itself still gets them.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
}

TEST(LinkPunctuation, TrailingDotsAndCommasGo)
{
    EXPECT_EQ(QuenmarTerminalView::trimLinkPunctuation(u"src/a.c:12:3."_qs), u"src/a.c:12:3");
    // The whole run at the end goes, here three characters, while the dot inside the word stays.
    EXPECT_EQ(QuenmarTerminalView::trimLinkPunctuation(u"a.b,.,"_qs), u"a.b");
    EXPECT_EQ(QuenmarTerminalView::trimLinkPunctuation(u"..."_qs), u"");
}

}  // namespace

#include "QuenmarTerminalViewTest.moc"
