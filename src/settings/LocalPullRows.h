#pragma once

#include <QList>

class QWidget;

namespace quenmar {

class LocalModelsAccess;

// The downloads of every provider, in the store's order: the name, the
// progress or the error, "Abbrechen" or "OK", and a bar while it runs.
class LocalPullRows {
public:
    // New row widgets for the downloads now; the caller takes them.
    static QList<QWidget*> make(LocalModelsAccess& access);
};

}  // namespace quenmar
