/*
 * Lets the user set a background image by typing a path, dropping a file, using the file panel or
 * clearing it. All four ways end in store(), which writes the setting, tells the model and
 * refreshes the field. m_typing and the field's focus keep such a refresh from replacing text the
 * user is still editing.
 */
#include "settings/CustomizeSettings.h"

#include "model/FolderIndex.h"
#include "model/PathNames.h"
#include "platform/Localized.h"
#include "platform/RegularFile.h"
#include "settings/FieldCommit.h"
#include "settings/IntSlider.h"
#include "settings/SettingsButtons.h"
#include "ui/FolderInput.h"
#include "ui/Icons.h"
#include "ui/InstrumentWell.h"
#include "ui/PathField.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPointer>
#include <QStandardPaths>

namespace quenmar {

CustomizeSettings::CustomizeSettings(SettingsModel& model, QWidget* parent)
    : SettingsPage(model, localized("Anpassen"), localized("Bild hinter Baum und Kacheln"), parent)
{
    setRows({
        row(localized("Hintergrundbild"), imageControl()),
        slider(localized("Deckkraft von Baum und Kacheln"),
               new IntSlider(model.binding(&Settings::tilesOpacity, &Settings::setTilesOpacity),
                             {0, 100, 1, 100, QStringLiteral("%"), true})),
    });
}

QWidget* CustomizeSettings::imageControl()
{
    auto* control = new QWidget;
    auto* line = new QHBoxLayout(control);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    m_image = new PathField(localized("kein Bild · Datei hineinziehen"), 12);
    // Tab and the arrows do nothing here.
    FieldCommit::typed(m_image, model().clock(), [this](const QString& text) {
        // Set only around store(), so that it leaves the text being typed alone. A store from a
        // drop or a button finds it false and updates the field at once.
        m_typing = true;
        store(FolderIndex::normalizePath(text));
        m_typing = false;
    });
    // What the user is typing stays as typed; the stored form shows once
    // the field is left.
    connect(&model(), &SettingsModel::revisionChanged, this, [this] {
        if (!m_image->focused())
            showImage();
    });
    m_image->onFocus = [this](bool focused) {
        if (!focused)
            showImage();
    };
    SettingsFileDrop::attach(m_image, [this](const QList<QUrl>& urls) { return takeDrop(urls); });
    // Shows the stored path at the start, before a signal or a change of focus does.
    showImage();
    line->addWidget(m_image->inWell(), 1);
    m_choose = settingsIconButton(&drawPhotoIcon, localized("Bild wählen"), [this] {
        // The panel's answer arrives through a callback, by which time the page may be gone: the
        // QPointer covers that. An answer without a path changes nothing.
        FolderInput::openPanel(chooserFolder(), true,
                               [self = QPointer(this)](const std::optional<QString>& path) {
                                   if (self && path)
                                       self->store(*path);
                               },
                               this);
    });
    // The empty path stands for no image.
    m_clear = settingsIconButton(&drawCloseIcon, localized("Kein Bild"), [this] { store({}); });
    line->addWidget(m_choose);
    line->addWidget(m_clear);
    return control;
}

void CustomizeSettings::store(const QString& path)
{
    // The setting is written first, so that whatever afterChange() sets off reads the new path.
    Settings::setBackgroundImage(path);
    model().afterChange();
    if (!m_typing)
        showImage();
}

void CustomizeSettings::showImage()
{
    m_image->setPathText(abbreviateHome(Settings::backgroundImage()));
}

bool CustomizeSettings::takeDrop(const QList<QUrl>& urls)
{
    // The first file that is a readable image is taken and the rest are ignored. If none fits, the
    // stored image stays and the result is false.
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        // The format is told from the file's start; nothing is decoded, and
        // nothing but a regular file is opened.
        const QString path = url.toLocalFile();
        QFile file;
        // The order matters: the reader gets the file only after it was opened, and reads from
        // that open file instead of opening the path again.
        if (openRegularFile(file, path) && QImageReader(&file).canRead()) {
            store(path);
            return true;
        }
    }
    return false;
}

QString CustomizeSettings::chooserFolder()
{
    // Starts where the current image lies: /a/b.png gives /a. Without an image it is the system's
    // pictures folder, or "Pictures" in the home folder if the system names none.
    const QString stored = Settings::backgroundImage();
    if (!stored.isEmpty())
        return QFileInfo(stored).path();
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return pictures.isEmpty() ? QDir::homePath() + QStringLiteral("/Pictures") : pictures;
}

}  // namespace quenmar
