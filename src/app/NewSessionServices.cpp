/*
 * Forwards uses and pruning to the shared folder index through the virtual accessor, so overriding
 * that redirects both.
 */
#include "app/NewSessionServices.h"

#include "model/FolderIndex.h"

namespace quenmar {

FolderIndex& NewSessionServices::folderIndex()
{
    return FolderIndex::shared();
}

void NewSessionServices::recordUse(const QString& folder)
{
    folderIndex().recordUse(folder);
}

void NewSessionServices::pruneMissing()
{
    folderIndex().pruneMissing();
}

}  // namespace quenmar
