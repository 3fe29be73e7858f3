#pragma once

#include <QString>

namespace quenmar {

class FolderIndex;

// The folder index behind the new-session sheet and every session start.
// Tests replace it to watch the calls.
class NewSessionServices {
public:
    virtual ~NewSessionServices() = default;

    // The process's one index.
    virtual FolderIndex& folderIndex();
    // The folder index's record of a session start in `folder`.
    virtual void recordUse(const QString& folder);
    // Known folders that no longer exist are forgotten.
    virtual void pruneMissing();
};

}  // namespace quenmar
