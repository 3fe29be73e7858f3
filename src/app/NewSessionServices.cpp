#include "app/NewSessionServices.h"

#include "platform/Localized.h"

#include <QApplication>
#include <QFileDialog>

namespace quenmar {

void NewSessionServices::pickAgentAndStart(const std::optional<Group>& group, const QString& folder,
                                           const std::optional<QString>& prompt, const Start& start)
{
    start(group, folder, prompt, std::nullopt, std::nullopt);
}

void NewSessionServices::chooseFolder(const QString& startFolder, std::function<void(const QString& folder)> onStart)
{
    auto* dialog = new QFileDialog(QApplication::activeWindow(), localized("Neue Session"), startFolder);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [onStart](const QString& folder) {
        if (!folder.isEmpty())
            onStart(folder);
    });
    dialog->open();
}

void NewSessionServices::recordUse(const QString& /*folder*/) {}

void NewSessionServices::pruneMissing() {}

}  // namespace quenmar
