/*
 * Lets the user pick a folder or an image in a file dialog, unless the program file on disk is no
 * longer the one first seen. Both sides of that check live in one shared record, watched(),
 * holding a path and the identity its file had when recorded. openPanel() compares it with a fresh
 * stat before each dialog and hands the result to the callback.
 */
#include "ui/FolderInput.h"

#include "model/FolderIndex.h"
#include "platform/Localized.h"
#include "model/Hotkey.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>

#include <sys/stat.h>

namespace quenmar {
namespace {

// The file the guard looks at and its identity when it was recorded, which is empty when stat
// failed.
struct Watched {
    QString path;
    std::optional<QString> identity;
};

// The record is filled at the first call of any method that uses it, so a replacement before that
// call goes unnoticed.
Watched& watched()
{
    static Watched state = [] {
        const QString path = QCoreApplication::applicationFilePath();
        return Watched{path, FolderInput::identityOf(path)};
    }();
    return state;
}

}  // namespace

std::optional<QString> FolderInput::identityOf(const QString& path)
{
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    // Inode 42 modified at 5 s and 250000000 ns gives "42/5.250000". A new file moved into place
    // changes the inode, a rewrite in place the time.
    const double modified = double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) / 1e9;
    return QString::number(qulonglong(info.st_ino)) + u'/' + QString::number(modified, 'f', 6);
}

std::optional<QString> FolderInput::executableIdentity()
{
    return identityOf(watched().path);
}

const std::optional<QString>& FolderInput::launchIdentity()
{
    return watched().identity;
}

bool FolderInput::wasReplaced()
{
    // Two missing identities compare equal and count as not replaced; one missing against one
    // present counts as replaced.
    return executableIdentity() != launchIdentity();
}

void FolderInput::watchExecutable(const QString& path)
{
    watched() = {path, identityOf(path)};
}

void FolderInput::showReplacedAlert(QWidget* parent)
{
    auto* alert = new QMessageBox(QMessageBox::Information, QStringLiteral("Quenmar"),
                                  localized("Quenmar wurde seit dem Start ersetzt"), QMessageBox::Ok, parent);
    alert->setInformativeText(localized("Der Dateiauswahl-Dialog öffnet sich erst nach einem Neustart von Quenmar. "
                                        "Pfade lassen sich weiter eintippen oder hineinziehen."));
    // The alert deletes itself on closing, as show() returns at once and nobody keeps the pointer.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::ApplicationModal);
    alert->show();
}

void FolderInput::openPanel(const QString& path, bool files, Completion completion, QWidget* parent)
{
    if (wasReplaced()) {
        showReplacedAlert(parent);
        return;
    }
    auto* dialog = new QFileDialog(parent ? parent->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::NonModal);
    dialog->setDirectory(FolderIndex::normalizePath(path));
    dialog->setLabelText(QFileDialog::Accept, localized("Wählen"));
    if (files) {
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setMimeTypeFilters({u"image/png"_qs, u"image/jpeg"_qs, u"image/gif"_qs, u"image/webp"_qs,
                                    u"image/bmp"_qs, u"image/tiff"_qs, u"image/svg+xml"_qs});
    } else {
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
    }
    // Exactly one answer: the chosen path on acceptance, nothing otherwise.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::finished, dialog,
                     [dialog, answered, completion = std::move(completion)](int result) {
                         // The shared flag turns true at the first `finished`, so a repeated
                         // signal returns here. An empty completion is accepted too.
                         if (std::exchange(*answered, true) || !completion)
                             return;
                         const QStringList chosen = dialog->selectedFiles();
                         // Acceptance without a usable path is reported like a cancel.
                         if (result == QDialog::Accepted && !chosen.isEmpty() && !chosen.first().isEmpty())
                             completion(chosen.first());
                         else
                             completion(std::nullopt);
                     });
    dialog->show();
}

bool FolderInput::isOpenKey(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    // The type check above is what makes this cast valid. A key that yields no Hotkey is not the
    // open key.
    const auto pressed = Hotkey::fromEvent(*static_cast<const QKeyEvent*>(event));
    return pressed && *pressed == openKey();
}

QString FolderInput::openKeyName()
{
    return Hotkey::displayString(openKey().mods, openKey().key);
}

}  // namespace quenmar
