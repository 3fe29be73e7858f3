#include "app/NewSessionServices.h"

#include "model/FolderIndex.h"
#include "ui/FolderInput.h"

#include <QApplication>

namespace quenmar {

void NewSessionServices::pickAgentAndStart(const std::optional<Group>& group, const QString& folder,
                                           const std::optional<QString>& prompt, const Start& start)
{
    start(group, folder, prompt, std::nullopt, std::nullopt);
}

void NewSessionServices::chooseFolder(const QString& startFolder, std::function<void(const QString& folder)> onStart)
{
    FolderInput::openPanel(
        startFolder, false,
        [onStart = std::move(onStart)](const std::optional<QString>& folder) {
            if (folder && !folder->isEmpty())
                onStart(*folder);
        },
        QApplication::activeWindow());
}

void NewSessionServices::recordUse(const QString& folder)
{
    FolderIndex::shared().recordUse(folder);
}

void NewSessionServices::pruneMissing()
{
    FolderIndex::shared().pruneMissing();
}

}  // namespace quenmar
