/*
 * Builds the page for the start folder, the external editor, automatic detaching and what happens
 * when Claude ends. The start folder has several ways in: typing, Tab completion, a drop and the
 * folder panel. All of them write to the model, and the field is refreshed from the model's change
 * signal rather than by each of them. The one exception is typed text, which m_typing shields from
 * being rewritten while it is stored.
 */
#include "settings/SessionsSettings.h"

#include "model/FolderIndex.h"
#include "model/PathNames.h"
#include "platform/Localized.h"
#include "settings/FieldCommit.h"
#include "settings/IntSlider.h"
#include "settings/SettingsButtons.h"
#include "ui/FolderInput.h"
#include "ui/Icons.h"
#include "ui/InstrumentWell.h"
#include "ui/PathField.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPointer>

namespace quenmar {

SessionsSettings::SessionsSettings(SettingsModel& model, QWidget* parent)
    : SettingsPage(model, localized("Sessions"), {}, parent)
{
    m_editor = new PathField(localized("z. B. code"), 12);
    m_editor->setText(model.editorCommand());
    // A half-typed command or path is no setting: both are stored on Return,
    // on leaving the field and on closing.
    FieldCommit::held(m_editor, [this](const QString& text) { this->model().setEditorCommand(text); });

    // The slider works in doubles while the setting is whole minutes, so the fraction is dropped
    // on writing. If the model is gone the minutes are still stored and only the notice to it is
    // skipped.
    const SettingsBinding<double> detach{[] { return double(Settings::autoDetachMinutes()); },
                                         [self = QPointer(&model)](double minutes) {
                                             Settings::setAutoDetachMinutes(int(minutes));
                                             if (self)
                                                 self->afterChange();
                                         }};
    setRows({
        row(localized("Projektordner für %1 (nach Git-Repos durchsucht)")
                .arg(Hotkey::displayString(Hotkey::command, QStringLiteral("n"))),
            folderControl()),
        row(localized("Externer Editor (Kommando wie im Terminal)"), m_editor->inWell()),
        slider(localized("Fertige Sessions automatisch trennen (0 = nie)"),
               new IntSlider(detach, {0, 240, 5, 1, localized("min"), true})),
        menu<bool>(localized("Wenn Claude endet (zweimal %1, /exit)")
                       .arg(Hotkey::displayString(Hotkey::control, QStringLiteral("c"))),
                   model.binding(&Settings::closeTileOnExit, &Settings::setCloseTileOnExit),
                   [] {
                       return QList<std::pair<bool, QString>>{{false, localized("Kachel bleibt, Klick setzt fort")},
                                                              {true, localized("Kachel schließen")}};
                   }),
    });
}

QWidget* SessionsSettings::folderControl()
{
    auto* control = new QWidget;
    auto* line = new QHBoxLayout(control);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    m_folder = new PathField({}, 12);
    FieldCommit::held(m_folder, [this](const QString& text) {
        // Storing can make the model emit startFolderChanged before setStartFolder() returns. The
        // flag must surround the call, or showFolder() would replace the typed text with the
        // abbreviated path.
        m_typing = true;
        model().setStartFolder(text);
        m_typing = false;
    });
    // Tab completes while there is something to complete, then leaves the
    // field like any other; what was typed is stored as the field is left.
    m_folder->completeOnTab = [this] { return completeFolder(); };
    // Completion, drops and the panel leave m_typing false, so their new folder reaches the field
    // here.
    connect(&model(), &SettingsModel::startFolderChanged, this, [this] {
        if (!m_typing)
            showFolder();
    });
    SettingsFileDrop::attach(m_folder, [this](const QList<QUrl>& urls) { return takeDrop(urls); });
    showFolder();
    line->addWidget(m_folder->inWell(), 1);
    line->addWidget(settingsIconButton(&drawFolderIcon, localized("Im Dateimanager wählen"), [this] {
        // The answer arrives through a callback, by which time the page may be gone; hence the
        // weak pointer. An empty path leaves the start folder as it is.
        FolderInput::openPanel(model().startFolder(), false,
                               [self = QPointer(this)](std::optional<QString> path) {
                                   if (self && path)
                                       self->model().setStartFolder(*path);
                               },
                               this);
    }));
    return control;
}

void SessionsSettings::showFolder()
{
    // Only the display is abbreviated; the model keeps its own form of the path.
    m_folder->setPathText(abbreviateHome(model().startFolder()));
}

bool SessionsSettings::completeFolder()
{
    // Completes what stands in the field now, which may not be stored yet. Returning false tells
    // the Tab handling that nothing was completed, so the key moves the focus on.
    const std::optional<QString> found = FolderIndex::tabCompletion(m_folder->text(), QDir::homePath());
    if (!found)
        return false;
    // The field is not set here: the model's change signal brings the completed path back into it.
    model().setStartFolder(*found);
    return true;
}

bool SessionsSettings::takeDrop(const QList<QUrl>& urls)
{
    // Stops at the first usable address and ignores the rest. With a web address followed by a
    // local folder, the first is skipped and the second becomes the start folder.
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        if (const auto folder = FolderIndex::existingFolder(url.toLocalFile())) {
            model().setStartFolder(*folder);
            return true;
        }
    }
    return false;
}

}  // namespace quenmar
