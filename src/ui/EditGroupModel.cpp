/*
 * Keeps the edits beside m_group, which stays unchanged as the base for save and for comparisons.
 * Typed text, the picker, Tab and drops all end in setFolder, which resolves the text, may rename
 * the group and then emits changed(). m_resolvedFolder is empty while the text names no folder,
 * whereas m_lastFolder keeps the last one that was found. hint() works out its message from this
 * state at each call.
 */
#include "ui/EditGroupModel.h"

#include "model/FolderIndex.h"
#include "model/GroupStore.h"
#include "model/PathNames.h"
#include "model/Settings.h"
#include "model/TextCompare.h"
#include "platform/Localized.h"
#include "ui/Colors.h"
#include "ui/FolderInput.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace quenmar {
namespace {

QString folderName(const QString& path)
{
    const QString component = lastPathComponent(path);
    return component.isEmpty() ? path : component;
}

}  // namespace

// The members read m_group, since `group` has been moved from; m_group therefore has to be
// declared before them. The stored folder counts as resolved without a look at the disk until the
// text changes.
EditGroupModel::EditGroupModel(Group group, QList<Group> others, bool isNew, QObject* parent)
    : QObject(parent),
      m_group(std::move(group)),
      m_isNew(isNew),
      m_others(std::move(others)),
      m_name(m_group.name),
      m_color(fromHex(m_group.color)),
      m_folder(abbreviateHome(m_group.cwd)),
      m_resolvedFolder(m_group.cwd),
      m_lastFolder(m_group.cwd)
{
    beep = [] { QApplication::beep(); };
}

Group EditGroupModel::newGroup(const GroupStore& store)
{
    return store.makeGroup(FolderIndex::normalizePath(Settings::startFolder()));
}

QString EditGroupModel::abbreviateHome(const QString& path)
{
    return quenmar::abbreviateHome(path);
}

void EditGroupModel::setName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit changed();
}

void EditGroupModel::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit changed();
}

void EditGroupModel::setFolder(const QString& folder)
{
    // This also ends the round trip with the view, which writes the text back on changed() and may
    // report it here once more.
    if (folder == m_folder)
        return;
    m_folder = folder;
    // Listeners read the hint and the name on changed(), so both have to be up to date before it.
    folderDidChange();
    emit changed();
}

void EditGroupModel::folderDidChange()
{
    m_resolvedFolder = resolveFolder(m_folder);
    // Text that names no folder leaves m_lastFolder alone, so half-typed paths do not break the
    // link between name and folder.
    if (!m_resolvedFolder || m_resolvedFolder == m_lastFolder)
        return;
    // With last folder /src/app, the name "app" becomes "web" when the folder changes to /src/web;
    // a name the user chose, such as "Shop", stays.
    if (m_name == folderName(m_lastFolder.value_or(QString())))
        m_name = folderName(*m_resolvedFolder);
    m_lastFolder = m_resolvedFolder;
}

std::optional<QString> EditGroupModel::resolveFolder(const QString& text)
{
    const QString normalized = FolderIndex::normalizePath(text);
    if (normalized.isEmpty())
        return std::nullopt;
    if (QFileInfo(normalized).isDir())
        return normalized;
    // Two candidates are enough to tell a single match from an ambiguous one.
    const QStringList candidates = FolderIndex::completions(text, QDir::homePath(), 2);
    if (candidates.size() != 1)
        return std::nullopt;
    return FolderIndex::normalizePath(candidates.first());
}

void EditGroupModel::save()
{
    // Starting from the original keeps the fields this sheet does not edit, such as the id.
    Group edited = m_group;
    // A blank name is not an error: the group keeps the one it had.
    if (const QString name = trimBlanks(m_name); !name.isEmpty())
        edited.name = name;
    edited.color = hexString(m_color);
    if (edited.isLocal()) {
        // Nothing reaches onSave, so a sheet that closes there stays open with its edits. Remote
        // groups skip this check and keep their cwd.
        if (!m_resolvedFolder) {
            if (beep)
                beep();
            return;
        }
        edited.cwd = *m_resolvedFolder;
    }
    if (onSave)
        onSave(edited);
}

void EditGroupModel::takeFolder(const std::optional<QString>& path)
{
    if (path)
        setFolder(abbreviateHome(*path));
}

bool EditGroupModel::completeFolder()
{
    const std::optional<QString> found = FolderIndex::tabCompletion(m_folder, QDir::homePath());
    if (!found)
        return false;
    setFolder(abbreviateHome(FolderIndex::normalizePath(*found)));
    return true;
}

bool EditGroupModel::drop(const QList<QUrl>& urls)
{
    if (!m_group.isLocal())
        return false;
    for (const QUrl& url : urls) {
        const QString path = url.toLocalFile();
        // Skipped URLs do not end the search, but the first path that exists decides: if it leads
        // to no folder, the drop is refused and later URLs are not tried.
        if (!url.isLocalFile() || !path.startsWith(u'/') || !QFileInfo::exists(path))
            continue;
        const std::optional<QString> folder = FolderIndex::existingFolder(path);
        if (!folder)
            return false;
        setFolder(abbreviateHome(*folder));
        return true;
    }
    return false;
}

void EditGroupModel::pickFolder(QWidget* parent)
{
    // The panel may answer after the sheet and its model are gone.
    QPointer<EditGroupModel> self(this);
    FolderInput::openPanel(m_resolvedFolder.value_or(m_group.cwd), false,
                           [self](const std::optional<QString>& path) {
                               if (self)
                                   self->takeFolder(path);
                           },
                           parent);
}

bool EditGroupModel::folderChanged() const
{
    return !m_isNew && m_resolvedFolder && *m_resolvedFolder != m_group.cwd;
}

std::optional<Group> EditGroupModel::conflictingGroup() const
{
    if (!m_resolvedFolder)
        return std::nullopt;
    // The same path on a remote host is another folder, so only local groups count. The first
    // match is returned.
    for (const Group& other : m_others)
        if (other.isLocal() && other.cwd == *m_resolvedFolder)
            return other;
    return std::nullopt;
}

EditGroupModel::Hint EditGroupModel::hint() const
{
    // The order sets the priority: a remote group shows just its host, an unresolved folder is the
    // only error, and the notes below come last.
    if (m_group.host)
        return {QStringLiteral("ssh · ") + *m_group.host, false};
    if (!m_resolvedFolder)
        return {localized("Ordner nicht gefunden · Tab vervollständigt, %1 wählt in der Dateiauswahl")
                    .arg(openKeyName()),
                true};
    QStringList lines;
    // The arrow line appears when the text is an abbreviation, to show where it leads.
    if (FolderIndex::normalizePath(m_folder) != *m_resolvedFolder)
        lines.append(QStringLiteral("→ ") + abbreviateHome(*m_resolvedFolder));
    if (folderChanged())
        lines.append(localized("Neue Sessions starten im neuen Ordner, laufende bleiben in ihrem."));
    if (const auto other = conflictingGroup())
        lines.append(localized("Den Ordner hat auch die Gruppe „%1“.").arg(other->name));
    // An existing group whose folder is unchanged gets the general tip even if notes were
    // collected, such as one about a shared folder; a new group shows them.
    if (lines.isEmpty() || (!m_isNew && !folderChanged()))
        return {localized("Tab vervollständigt · %1 Dateiauswahl · Ordner hineinziehen").arg(openKeyName()), false};
    return {lines.join(u'\n'), false};
}

QString EditGroupModel::openKeyName()
{
    return FolderInput::openKeyName();
}

}  // namespace quenmar
