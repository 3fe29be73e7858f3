/*
 * Sends simulated key, clipboard and dialog events to a path field and to the folder picker, then
 * checks text, focus, callbacks and answers. The first fixture puts the field above a plain line
 * edit, so a Tab that the field lets through shows up as a focus change, and it logs the field's
 * callbacks in order. The second fixture writes a small file, has it watched as the executable and
 * cleans up afterwards. The picker tests find dialogs by scanning the top-level widgets, because
 * opening one hands nothing back to them.
 */
#include "ui/FolderInput.h"
#include "ui/InstrumentWell.h"
#include "ui/PathField.h"

#include "support/Fixtures.h"
#include "support/QtPrint.h"
#include "UiFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QVBoxLayout>

#include <sys/stat.h>
#include <utime.h>

using quenmar::FolderInput;
using quenmar::PathField;

namespace {

class PathFieldTest : public quenmar::test::UiTest {
protected:
    PathFieldTest()
    {
        // Adding widgets to a layout installed on m_window makes m_window their parent, so m_other
        // and the well are deleted with the fixture and need no delete here.
        auto* stack = new QVBoxLayout(&m_window);
        m_field = new PathField(u"Ordner"_qs);
        stack->addWidget(m_field->inWell());
        stack->addWidget(m_other = new QLineEdit);
        m_field->onTab = [this] { m_calls.append(u"tab"_qs); };
        m_field->onSubmit = [this] { m_calls.append(u"submit"_qs); };
        m_field->onMove = [this](int step) { m_calls.append(u"move %1"_qs.arg(step)); };
        m_window.show();
        QApplication::setActiveWindow(&m_window);
        // QApplication::focusWidget() answers only for the active window, so the window has to
        // become active before focus is set and compared.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&m_window));
        m_field->setFocus();
    }

    QWidget m_window;
    PathField* m_field;
    QLineEdit* m_other;
    QStringList m_calls;
};

TEST_F(PathFieldTest, TabReturnAndTheArrowsGoToTheSheet)
{
    QTest::keyClicks(m_field, u"ab"_qs);
    // The cursor sits between the two letters: a key that fell through and jumped to the start or
    // the end would give 0 or 2 instead of the 1 expected below.
    m_field->setCursorPosition(1);
    QTest::keyClick(m_field, Qt::Key_Tab);
    QTest::keyClick(m_field, Qt::Key_Return);
    QTest::keyClick(m_field, Qt::Key_Up);
    QTest::keyClick(m_field, Qt::Key_Down);
    // The log keeps the order of the key presses; Up reports a step of -1 and Down a step of 1.
    EXPECT_EQ(m_calls, (QStringList{u"tab"_qs, u"submit"_qs, u"move -1"_qs, u"move 1"_qs}));
    EXPECT_EQ(QApplication::focusWidget(), m_field);
    EXPECT_EQ(m_field->cursorPosition(), 1);
    EXPECT_TRUE(m_field->focused());
    EXPECT_TRUE(m_field->inWell()->focused());

    // An action that does nothing still takes the key.
    m_field->onTab = [] {};
    QTest::keyClick(m_field, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), m_field);
    m_other->setFocus();
    EXPECT_FALSE(m_field->focused());
    EXPECT_FALSE(m_field->inWell()->focused());
}

// A field among others keeps Tab only while it completes something; then,
// and without any use for Tab, the keyboard moves on.
TEST_F(PathFieldTest, AFieldAmongOthersKeepsTabOnlyForACompletion)
{
    m_field->onTab = nullptr;
    int completions = 0;
    // Returns true on the first call and false from the second on, so the first Tab is kept and
    // the second moves to m_other.
    m_field->completeOnTab = [&] { return ++completions == 1; };
    QTest::keyClick(m_field, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), m_field) << "it completed";
    QTest::keyClick(m_field, Qt::Key_Tab);
    // Two calls show that the field asks on each Tab, also on the one it then lets go.
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(QApplication::focusWidget(), m_other) << "nothing more to complete";

    m_field->completeOnTab = nullptr;
    m_field->setFocus();
    QTest::keyClick(m_field, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), m_other);
}

TEST_F(PathFieldTest, LineBreaksAreRemovedNotReplaced)
{
    // Covers a line feed, a CR LF pair and the Unicode line separator; the letters must end up
    // adjacent, with no blank in between. Paste, setPathText and insert are checked separately
    // because text enters by each of them.
    QApplication::clipboard()->setText(u"a\nb\r\nc\u2028d"_qs);
    QTest::keyClick(m_field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(m_field->text(), u"abcd"_qs);
    m_field->setPathText(u"x\ny"_qs);
    EXPECT_EQ(m_field->text(), u"xy"_qs);
    m_field->insert(u"\r\n"_qs);
    EXPECT_EQ(m_field->text(), u"xy"_qs);
}

TEST_F(PathFieldTest, SettingTheSameTextLeavesTheCursor)
{
    m_field->setPathText(u"~/src/app"_qs);
    // The text has 9 characters, so position 9 is its end.
    EXPECT_EQ(m_field->cursorPosition(), 9);
    m_field->setCursorPosition(2);
    // Setting equal text must not touch the cursor, which stays at 2; a different text moves it to
    // the new end, 5 for "~/src".
    m_field->setPathText(u"~/src/app"_qs);
    EXPECT_EQ(m_field->cursorPosition(), 2);
    m_field->setPathText(u"~/src"_qs);
    EXPECT_EQ(m_field->cursorPosition(), 5);
}

// Returns the first visible file dialog, or null when there is none. Hidden ones are skipped,
// since a closed dialog can stay in the list until it is deleted. The caller does not own the
// result.
QFileDialog* openDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

QMessageBox* openAlert()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* alert = qobject_cast<QMessageBox*>(widget); alert && alert->isVisible())
            return alert;
    return nullptr;
}

class FolderInputTest : public quenmar::test::UiTest {
protected:
    FolderInputTest()
    {
        m_executable = QDir::homePath() + u"/quenmar"_qs;
        quenmar::test::writeFile(m_executable.toStdString(), "binary");
        // The file has to be written first: watching records its present state, and wasReplaced()
        // later compares against that.
        FolderInput::watchExecutable(m_executable);
        QDir().mkpath(QDir::homePath() + u"/src/app"_qs);
    }
    ~FolderInputTest() override
    {
        // A test that stops at a failed ASSERT can leave a dialog open, which openDialog() or
        // openAlert() would then find in the next test.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QFileDialog*>(widget) || qobject_cast<QMessageBox*>(widget))
                delete widget;
        // The watched path is static state that outlives the fixture, so it is pointed back at the
        // running test binary.
        FolderInput::watchExecutable(QCoreApplication::applicationFilePath());
    }

    QString m_executable;
};

TEST_F(FolderInputTest, ThePickerStartsInTheNormalisedFolderAndAnswersOnce)
{
    QList<std::optional<QString>> answers;
    // Blanks around the path, the tilde and the trailing slash must all be resolved before the
    // dialog gets its start folder. The answer arrives through the callback when the dialog
    // finishes.
    FolderInput::openPanel(u" ~/src/app/ "_qs, false, [&](const auto& path) { answers.append(path); });
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->directory().absolutePath(), QDir::homePath() + u"/src/app"_qs);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_FALSE(dialog->isModal());
    dialog->reject();
    // Cancelling answers exactly once, with no path, rather than staying silent.
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0], std::nullopt);

    FolderInput::openPanel(u"~"_qs, true, [&](const auto& path) { answers.append(path); });
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_TRUE(dialog->mimeTypeFilters().contains(u"image/png"_qs));
    const QString image = QDir::homePath() + u"/bild.png"_qs;
    // In ExistingFile mode the dialog accepts only a file that is there, so it is created before
    // being selected.
    quenmar::test::writeFile(image.toStdString(), "png");
    dialog->selectFile(image);
    // accept() is protected in QFileDialog but public in QDialog; the cast makes it callable, and
    // being virtual it still runs the file dialog's own version.
    static_cast<QDialog*>(dialog)->accept();
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(answers[1], image);
}

TEST_F(FolderInputTest, AReplacedExecutableShowsTheNoticeInsteadOfThePicker)
{
    EXPECT_FALSE(FolderInput::wasReplaced());
    // Only the modification time changes.
    struct stat info {};
    ASSERT_EQ(::stat(m_executable.toLocal8Bit().constData(), &info), 0);
    // The time is set 100 seconds back while content and size stay the same, so an older file
    // counts as replaced just as a newer one would.
    const utimbuf times{info.st_atime, info.st_mtime - 100};
    ASSERT_EQ(::utime(m_executable.toLocal8Bit().constData(), &times), 0);
    EXPECT_TRUE(FolderInput::wasReplaced());

    int answers = 0;
    FolderInput::openPanel(u"~"_qs, false, [&](const auto&) { ++answers; });
    EXPECT_EQ(openDialog(), nullptr);
    QMessageBox* alert = openAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), u"Quenmar wurde seit dem Start ersetzt"_qs);
    alert->accept();
    // With the notice shown, the callback is not called at all, not even with an empty answer.
    EXPECT_EQ(answers, 0);

    // A file put in its place counts too, and so does a missing one.
    FolderInput::watchExecutable(m_executable);
    // Watching again takes the changed file as the new reference, so the earlier change no longer
    // counts.
    EXPECT_FALSE(FolderInput::wasReplaced());
    QFile::remove(m_executable);
    EXPECT_TRUE(FolderInput::wasReplaced());
    quenmar::test::writeFile(m_executable.toStdString(), "new binary");
    EXPECT_TRUE(FolderInput::wasReplaced());
}

}  // namespace
