#pragma once

#include "model/Group.h"
#include "model/LocalModelRef.h"

#include <QString>

#include <functional>
#include <optional>

namespace quenmar {

// The new-session overlay and the agent choice. Until they come, the
// overlay is a folder dialog and every start is a Claude session at once;
// folder uses go to the shared folder index.
class NewSessionServices {
public:
    using Start = std::function<void(const std::optional<Group>& group, const QString& folder,
                                     const std::optional<QString>& prompt, const std::optional<QString>& key,
                                     const std::optional<LocalModelRef>& piModel)>;

    virtual ~NewSessionServices() = default;

    // Offers the agents when a Pi model is configured; `start` runs the
    // chosen one. Without Pi, Claude starts at once.
    virtual void pickAgentAndStart(const std::optional<Group>& group, const QString& folder,
                                   const std::optional<QString>& prompt, const Start& start);
    // Lets the user choose a folder to start in; `onStart` gets it.
    virtual void chooseFolder(const QString& startFolder, std::function<void(const QString& folder)> onStart);
    // The folder index's record of a session start in `folder`.
    virtual void recordUse(const QString& folder);
    // Known folders that no longer exist are forgotten.
    virtual void pruneMissing();
};

}  // namespace quenmar
