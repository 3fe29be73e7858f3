// The appearance and background pages: what a fresh profile shows, the
// font list with a stored font that is not installed, sliders that store
// fractions, and the background picture typed, dropped, chosen and cleared.
#include "settings/AppearanceSettings.h"
#include "settings/CustomizeSettings.h"
#include "settings/FieldCommit.h"
#include "settings/IntSlider.h"
#include "settings/SettingsModel.h"
#include "settings/SettingsTable.h"
#include "ui/ColorTheme.h"
#include "ui/PathField.h"

#include "SettingsFixture.h"
#include "support/QtPrint.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QSlider>
#include <QUrl>

using namespace quenmar;

namespace {

// Helpers for pages built over one shared model. The tests read results back with stored(), which
// looks a key up in the settings store, so a page that merely updates its own controls does not
// pass.
class AppearanceSettingsTest : public test::SettingsFixture {
protected:
    QString home() const { return QDir::homePath(); }
    static SettingsMenuPicker& picker(const SettingsPage& page, const QString& label)
    {
        // Neither the row nor the type of its control is checked, so the label must name an
        // existing row that holds a menu.
        return *static_cast<SettingsMenuPicker*>(page.rowTitled(label)->control());
    }
    static IntSlider& slider(const SettingsPage& page, const QString& label)
    {
        SettingRow* row = page.rowTitled(label);
        // Puts the label into the test output before the row is dereferenced on the next line, so
        // a mistyped label can be told from a page that lacks the row.
        EXPECT_NE(row, nullptr) << label.toStdString();
        return *static_cast<IntSlider*>(row->control());
    }
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        // QFile creates no folders, so the parent of the name must already exist below the home
        // folder. The bytes are on disk once the caller has the path, because the QFile closes as
        // it goes out of scope.
        QFile file(home() + u'/' + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    QString writePicture(const QString& name)
    {
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const QString path = home() + u'/' + name;
        // The format is given explicitly, so the file holds PNG data whatever its suffix. The drop
        // test relies on this with a picture called bild.dat.
        EXPECT_TRUE(picture.save(path, "PNG"));
        return path;
    }
    void settleTo(int revision)
    {
        // Waits for exactly this revision: a model that counts one step too many fails here just
        // like one that counts too few. The assertion leaves only this helper, and the calling
        // test runs on.
        ASSERT_TRUE(test::waitFor([&] { return model.revision() == revision; }));
    }

    SettingsModel model;
};

TEST_F(AppearanceSettingsTest, FreshProfileShowsTheDefaults)
{
    AppearanceSettings page(model);
    QStringList shown;
    for (QWidget* row : page.table().rows()) {
        QWidget* control = static_cast<SettingRow*>(row)->control();
        // Each row of this page holds either a slider or a menu, so whatever is not an IntSlider
        // is cast to the menu type unchecked. A row with a third kind of control needs its own
        // branch here.
        if (auto* slider = qobject_cast<IntSlider*>(control))
            shown.append(slider->valueText());
        else
            shown.append(static_cast<SettingsMenuPicker*>(control)->currentLabel());
    }
    // The order of the list is the order of the rows. The font name comes from the model because
    // the default font depends on what the machine has installed.
    EXPECT_EQ(shown, (QStringList{"🌐  Sprache des Systems", "Instrument Dark", "Symbol und Text", "100 %",
                                  model.shownFontName(), "12 pt", "100 %", "0 px", "10000 Zeilen", "6 px"}))
        << shown.join(" | ").toStdString();
    EXPECT_EQ(picker(page, "Sprache").entryLabels(),
              (QStringList{"🌐  Sprache des Systems", "🇩🇪  Deutsch", "🇬🇧  English"}));
    EXPECT_EQ(picker(page, "Systemleiste").entryLabels(), (QStringList{"Symbol und Text", "nur Symbol", "aus"}));

    // Index 1 is "nur Symbol", stored as "icon". The store has the value as soon as choose()
    // returns, while the model's revision follows later from the event loop; the label is compared
    // after that step.
    picker(page, "Systemleiste").choose(1);
    EXPECT_EQ(stored("statusBar.display"), QStringLiteral("icon"));
    settleTo(1);
    EXPECT_EQ(picker(page, "Systemleiste").currentLabel(), QStringLiteral("nur Symbol"));
}

TEST_F(AppearanceSettingsTest, ThemeEntriesAreTheBuiltInThemesByName)
{
    AppearanceSettings page(model);
    SettingsMenuPicker& themes = picker(page, "Farbschema");
    QStringList names;
    // Stays -1 if no built-in theme has the id, which the assertion below turns into a failure
    // instead of passing a negative index to choose().
    qsizetype light = -1;
    for (const ColorTheme& theme : ColorTheme::builtIn()) {
        // The size is read before the name is appended, so it is the index this theme is about to
        // get. With two names already listed, light becomes 2, which is also its place in the
        // menu.
        if (theme.id == QStringLiteral("instrument-light"))
            light = names.size();
        names.append(theme.name);
    }
    EXPECT_EQ(themes.entryLabels(), names);
    ASSERT_GE(light, 0);
    themes.choose(light);
    EXPECT_EQ(stored("colorTheme"), QStringLiteral("instrument-light"));
}

TEST_F(AppearanceSettingsTest, FontMenuKeepsAStoredFontThatIsNotInstalled)
{
    const QList<Settings::FontFamily> installed = Settings::fontFamilies();
    // The cases below are spelled from the first installed family, so without any font there is
    // nothing to test.
    ASSERT_FALSE(installed.isEmpty());
    struct Case {
        QString stored;
        QString selected;
        qsizetype entries;
    };
    // A listed family given in another case or as its PostScript-style name
    // is that family, as the terminal takes it.
    const QString family = installed.first().name;
    // A name that matches no family adds an entry of its own, hence one more than installed. Other
    // spellings must not: a family "Foo Mono" is tried as "FOO MONO" and as "FooMono-Regular", and
    // both have to select the existing "Foo Mono".
    const Case cases[] = {
        {QStringLiteral("Gibt-Es-Nicht-Mono"), QStringLiteral("Gibt-Es-Nicht-Mono"), installed.size() + 1},
        {family.toUpper(), family, installed.size()},
        {QString(family).remove(u' ') + QStringLiteral("-Regular"), family, installed.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        // The name is stored before the model and the page exist, and each case builds both anew,
        // so the menu reflects this case and not the one before.
        Settings::setTerminalFontName(c.stored);
        SettingsModel fresh;
        AppearanceSettings page(fresh);
        SettingsMenuPicker& fonts = picker(page, "Terminal-Schrift");
        EXPECT_EQ(fonts.entryLabels().size(), c.entries);
        EXPECT_EQ(fonts.currentLabel(), c.selected);
        // The checked entry is optional and is dereferenced on the next line. The check mark and
        // the label are compared separately because they could name different entries.
        ASSERT_TRUE(fonts.checkedEntry());
        EXPECT_EQ(fonts.entryLabels().at(*fonts.checkedEntry()), c.selected);
    }
    SettingsModel fresh;
    AppearanceSettings page(fresh);
    SettingsMenuPicker& fonts = picker(page, "Terminal-Schrift");
    // The last case left the "-Regular" spelling in the store, so this entry is already the
    // checked one. Choosing it still writes, and replaces that spelling by the family's own name.
    fonts.choose(fonts.entryLabels().indexOf(family));
    EXPECT_EQ(stored("terminal.fontName"), family);
}

TEST_F(AppearanceSettingsTest, SlidersStoreTheirFractions)
{
    AppearanceSettings appearance(model);
    CustomizeSettings customize(model);
    // Holds the page by reference, so both pages are declared before the table and outlive it.
    struct Case {
        const SettingsPage& page;
        const char* label;
        int position;
        const char* key;
        double value;
    };
    // Percentages are stored as fractions, 150 as 1.5 and 40 as 0.4, while pixels and lines are
    // stored unchanged.
    const Case cases[] = {
        {appearance, "Zeilenabstand", 150, "terminal.lineSpacing", 1.5},
        {customize, "Deckkraft von Baum und Kacheln", 40, "tiles.opacity", 0.4},
        {appearance, "Innenabstand der Kacheln", 12, "terminal.padding", 12},
        {appearance, "Abstand zwischen Kacheln", 20, "tiles.gap", 20},
        {appearance, "Verlauf zum Zurückscrollen", 23000, "terminal.scrollback", 23000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QSlider* control = slider(c.page, QString::fromUtf8(c.label)).slider();
        // Holding the slider down imitates a drag. The value is read back before the release,
        // which shows that these sliders write on every change, unlike the interface scale below.
        control->setSliderDown(true);
        control->setValue(c.position);
        EXPECT_DOUBLE_EQ(stored(QString::fromLatin1(c.key)).toDouble(), c.value) << "written while dragging";
        control->setSliderDown(false);
    }
    QSlider* scrollback = slider(appearance, "Verlauf zum Zurückscrollen").slider();
    EXPECT_EQ(scrollback->minimum(), 1000);
    EXPECT_EQ(scrollback->maximum(), 50000);
    // The last case left this slider at 23000, so one step of 1000 lines gives 24000. Reordering
    // the table would change the expected number.
    scrollback->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(Settings::terminalScrollback(), 24000);
}

TEST_F(AppearanceSettingsTest, InterfaceScaleIsWrittenWhenTheDragEnds)
{
    AppearanceSettings page(model);
    IntSlider& scale = slider(page, "UI-Größe");
    scale.slider()->setSliderDown(true);
    // Two positions within one drag: the label follows to 150 % while the key is still absent from
    // the store. The release then writes 1.5 once, which is why the revision ends at 1.
    scale.slider()->setValue(120);
    scale.slider()->setValue(150);
    EXPECT_FALSE(stored("uiScale").isValid());
    EXPECT_EQ(scale.valueText(), QStringLiteral("150 %"));
    scale.slider()->setSliderDown(false);
    EXPECT_DOUBLE_EQ(stored("uiScale").toDouble(), 1.5);
    settleTo(1);
}

TEST_F(AppearanceSettingsTest, ImagePathShowsTildeOnlyForTheHomeFolder)
{
    // No slash is inserted on purpose. With the home folder /home/al this gives
    // /home/alice/bild.png, which begins with the same characters but lies outside, so a plain
    // prefix test would shorten it wrongly.
    const QString sibling = home() + QStringLiteral("ice/bild.png");
    Settings::setBackgroundImage(sibling);
    CustomizeSettings outside(model);
    EXPECT_EQ(outside.imageField()->text(), sibling);

    Settings::setBackgroundImage(home() + QStringLiteral("/bild.png"));
    CustomizeSettings inside(model);
    EXPECT_EQ(inside.imageField()->text(), QStringLiteral("~/bild.png"));
}

TEST_F(AppearanceSettingsTest, TypedImagePathIsStoredExpandedWithoutTrailingSlash)
{
    CustomizeSettings page(model);
    // The blanks and the trailing slash test the trimming: with the home folder /home/al, the
    // stored value must be /home/al/bilder. Calling commit() stores the text at once, without
    // waiting for a pause in the typing.
    page.imageField()->insert(QStringLiteral(" ~/bilder/ "));
    FieldCommit::of(page.imageField())->commit();
    EXPECT_EQ(stored("workspace.backgroundImage"), home() + QStringLiteral("/bilder"));
    // The text being typed is not replaced under the cursor.
    EXPECT_EQ(page.imageField()->text(), QStringLiteral(" ~/bilder/ "));
    settleTo(1);

    page.imageField()->selectAll();
    page.imageField()->del();
    // Emptying the field is an edit too: the stored path must become empty rather than keep the
    // last picture.
    FieldCommit::of(page.imageField())->commit();
    EXPECT_EQ(stored("workspace.backgroundImage"), QString());
}

TEST_F(AppearanceSettingsTest, DropTakesTheFirstReadableImage)
{
    CustomizeSettings page(model);
    const QString text = writeFile(QStringLiteral("notiz.txt"), "kein Bild\n");
    // A picture's name does not make a picture.
    const QString fake = writeFile(QStringLiteral("falsch.png"), "auch kein Bild\n");
    const QString picture = writePicture(QStringLiteral("bild.dat"));

    // Plain text, a false PNG and a folder are all refused. A refused drop must leave no trace, so
    // the key stays absent and the revision stays 0.
    EXPECT_FALSE(page.takeDrop({QUrl::fromLocalFile(text), QUrl::fromLocalFile(fake), QUrl::fromLocalFile(home())}));
    EXPECT_FALSE(stored("workspace.backgroundImage").isValid());
    EXPECT_EQ(model.revision(), 0);

    // The text file is skipped rather than ending the search, and the picture is accepted by its
    // content despite the .dat suffix. The store gets the full path while the field shows it with
    // a tilde.
    EXPECT_TRUE(page.takeDrop({QUrl::fromLocalFile(text), QUrl::fromLocalFile(picture)}));
    EXPECT_EQ(stored("workspace.backgroundImage"), picture);
    EXPECT_EQ(page.imageField()->text(), QStringLiteral("~/bild.dat"));
}

TEST_F(AppearanceSettingsTest, NoPictureClearsTheFieldToItsPlaceholder)
{
    Settings::setBackgroundImage(writePicture(QStringLiteral("bild.png")));
    CustomizeSettings page(model);
    EXPECT_EQ(page.clearButton()->toolTip(), QStringLiteral("Kein Bild"));
    page.clearButton()->click();
    EXPECT_EQ(stored("workspace.backgroundImage"), QString());
    // Checked twice, right after the click and again after the model's revision step, because a
    // refresh from the model must not put the old path back.
    EXPECT_TRUE(page.imageField()->text().isEmpty());
    EXPECT_EQ(page.imageField()->placeholderText(), QStringLiteral("kein Bild · Datei hineinziehen"));
    settleTo(1);
    EXPECT_TRUE(page.imageField()->text().isEmpty());
}

TEST_F(AppearanceSettingsTest, ChooserOpensInThePicturesFolderOrBesideTheStoredPicture)
{
    // The desktop's own name for the pictures folder counts.
    const QString pictures = home() + QStringLiteral("/Bilder");
    ASSERT_TRUE(QDir().mkpath(pictures));
    writeFile(QStringLiteral(".config/user-dirs.dirs"), "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    const QString elsewhere = home() + QStringLiteral("/woanders");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // Clicks the button, reads where the dialog opened and dismisses it. The dialog appears as a
    // child of the page and may take some turns of the event loop, so it is waited for.
    auto openedIn = [&](CustomizeSettings& page) {
        EXPECT_EQ(page.chooseButton()->toolTip(), QStringLiteral("Bild wählen"));
        page.chooseButton()->click();
        QFileDialog* dialog = nullptr;
        EXPECT_TRUE(test::waitFor([&] { return (dialog = page.findChild<QFileDialog*>()) != nullptr; }));
        // The fatal assertions cannot be used in a lambda that returns a value, so a dialog that
        // did not appear is handled by hand and yields an empty folder name.
        if (!dialog)
            return QString();
        const QString folder = dialog->directory().absolutePath();
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        dialog->reject();
        return folder;
    };
    CustomizeSettings empty(model);
    EXPECT_EQ(openedIn(empty), pictures);

    // The picture itself does not exist, only its folder does. That is enough for the chooser to
    // open there.
    Settings::setBackgroundImage(elsewhere + QStringLiteral("/bild.png"));
    CustomizeSettings chosen(model);
    EXPECT_EQ(openedIn(chosen), elsewhere);
    EXPECT_EQ(stored("workspace.backgroundImage"), elsewhere + QStringLiteral("/bild.png")) << "cancelling keeps it";
}

}  // namespace
