/*
 * Builds a page of menus and sliders, each tied to a setting through a binding from the model. The
 * helpers above the constructor supply the menu choices as pairs of the value to store and the
 * text to show, and put together the one label that names keys. The constructor hands all rows to
 * setRows() once, and the class keeps no state of its own.
 */
#include "settings/AppearanceSettings.h"

#include "platform/Localized.h"
#include "settings/IntSlider.h"
#include "ui/ColorTheme.h"

#include <QKeySequence>

namespace quenmar {

namespace {

using Language = Settings::Language;
using Display = Settings::StatusBarDisplay;

// "Ctrl+Shift" as this system names the modifiers of a key.
QString modifierNames(Qt::KeyboardModifiers modifiers)
{
    // The modifiers are written out with a letter to get their native names, then the separator
    // and the letter are cut off: "Ctrl+Shift+A" becomes "Ctrl+Shift".
    QString text = QKeySequence(QKeyCombination(modifiers, Qt::Key_A)).toString(QKeySequence::NativeText);
    text.chop(2);
    return text;
}

// The font keys of the menu and the wheel gesture, as the keys are named here.
QString fontSizeLabel()
{
    // All four texts go into a single arg() call, which fills the places in one pass, so a percent
    // sign in a key's name is not taken for a place. A translation may put the places in another
    // order.
    const auto key = [](const char* name) { return Hotkey::displayString(Hotkey::command, QString::fromLatin1(name)); };
    return localized("Terminal-Schriftgröße  %1 %2 %3  %4 Mausrad")
        .arg(key("+"), key("-"), key("0"), modifierNames(Qt::ControlModifier | Qt::ShiftModifier));
}

// A language can be chosen only if it has an entry here, so a new value of the enum needs one too.
QList<std::pair<Language, QString>> languages()
{
    // Only the system entry is translated; each language names itself.
    return {{Language::system, QStringLiteral("🌐  ") + localized("Sprache des Systems")},
            {Language::de, QStringLiteral("🇩🇪  Deutsch")},
            {Language::en, QStringLiteral("🇬🇧  English")}};
}

QList<std::pair<QString, QString>> themes()
{
    // The id is what gets stored and the name is what the user reads, so a theme can be renamed
    // without touching stored settings.
    QList<std::pair<QString, QString>> options;
    for (const ColorTheme& theme : ColorTheme::builtIn())
        options.append({theme.id, theme.name});
    return options;
}

// As with the languages, a display mode missing from this list cannot be chosen.
QList<std::pair<Display, QString>> displays()
{
    return {{Display::full, localized("Symbol und Text")},
            {Display::icon, localized("nur Symbol")},
            {Display::hidden, localized("aus")}};
}

}  // namespace

AppearanceSettings::AppearanceSettings(SettingsModel& model, QWidget* parent)
    : SettingsPage(model, localized("Darstellung"), {}, parent)
{
    // Reading and writing differ: the menu shows the font name the model reports as shown, while a
    // choice is written to the terminalFontName setting. Only the set half of the model's binding
    // is used, which brings along whatever the model does on a write.
    const SettingsBinding<QString> font{
        [&model] { return model.shownFontName(); },
        model.binding<QString>(&Settings::terminalFontName, [](QString name) { Settings::setTerminalFontName(name); }).set};
    // The font list is read from the model on each call, not once when the page is built. This
    // lambda and the getter above hold the model by reference, so it must outlive whatever keeps
    // them.
    const auto fonts = [&model] {
        QList<std::pair<QString, QString>> options;
        // The family's name is the value to store; its display form is only the text of the entry.
        for (const Settings::FontFamily& family : model.fonts())
            options.append({family.name, family.display});
        return options;
    };
    const QString px = QStringLiteral("px");
    setRows({
        menu<Language>(localized("Sprache"), model.binding(&Settings::language, &Settings::setLanguage), &languages),
        menu<QString>(localized("Farbschema"), model.binding<QString>(&Settings::colorTheme, [](QString id) { Settings::setColorTheme(id); }), &themes),
        menu<Display>(localized("Systemleiste"), model.binding(&Settings::statusBarDisplay, &Settings::setStatusBarDisplay),
                      &displays),
        slider(localized("UI-Größe"),
               new IntSlider(model.binding(&Settings::uiScale, &Settings::setUIScale), {50, 200, 5, 100, QStringLiteral("%"), false})),
        menu<QString>(localized("Terminal-Schrift"), font, fonts),
        slider(fontSizeLabel(), new IntSlider(model.binding(&Settings::terminalFontSize, &Settings::setTerminalFontSize),
                                              {6, 72, 1, 1, QStringLiteral("pt"), true})),
        slider(localized("Zeilenabstand"),
               new IntSlider(model.binding(&Settings::terminalLineSpacing, &Settings::setTerminalLineSpacing),
                             {50, 300, 5, 100, QStringLiteral("%"), true})),
        slider(localized("Innenabstand der Kacheln"),
               new IntSlider(model.binding(&Settings::terminalPadding, &Settings::setTerminalPadding), {0, 64, 1, 1, px, true})),
        slider(localized("Verlauf zum Zurückscrollen"),
               new IntSlider(settingsDoubleBinding(model.binding(&Settings::terminalScrollback, &Settings::setTerminalScrollback)),
                             {1000, 50000, 1000, 1, localized("Zeilen"), true})),
        slider(localized("Abstand zwischen Kacheln"),
               new IntSlider(model.binding(&Settings::tilesGap, &Settings::setTilesGap), {0, 64, 1, 1, px, true})),
    });
}

}  // namespace quenmar
