#pragma once

#include "settings/KeptRows.h"

#include <QList>

class QWidget;

namespace quenmar {

class LocalModelsAccess;

// The downloads of every provider, in the store's order: the name, the
// progress or the error, "Abbrechen" or "OK", and a bar while it runs. A
// download's row stays from one progress report to the next.
class LocalPullRows {
public:
    explicit LocalPullRows(LocalModelsAccess& access) : m_access(access) {}

    // The rows for the downloads now, those of the last call brought up to
    // date; the caller's table owns them.
    QList<QWidget*> rows();

private:
    LocalModelsAccess& m_access;
    KeptRows m_kept;
};

}  // namespace quenmar
