#pragma once

#include "settings/SettingsPage.h"

#include <QList>
#include <QUrl>

namespace quenmar {

class PathField;

// "Sessions": where new sessions start, the external editor, automatic
// detaching and what a tile does when Claude ends.
class SessionsSettings : public SettingsPage {
    Q_OBJECT
public:
    explicit SessionsSettings(SettingsModel& model, QWidget* parent = nullptr);

    PathField* folderField() const { return m_folder; }
    PathField* editorField() const { return m_editor; }
    // The first completion of the field's folder becomes the start folder;
    // false when there is none other than the folder itself.
    bool completeFolder();
    // The first address that names a folder, or a file's folder, becomes
    // the start folder; false when none does.
    bool takeDrop(const QList<QUrl>& urls);

private:
    QWidget* folderControl();
    void showFolder();

    PathField* m_folder = nullptr;
    PathField* m_editor = nullptr;
    bool m_typing = false;
};

}  // namespace quenmar
