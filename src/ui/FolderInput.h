#pragma once

#include "model/Hotkey.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

class QEvent;

namespace quenmar {

// The folder (or image) picker that the sheets and settings pages share,
// and its guard: once the program's executable was replaced on disk since
// start, the file dialog may no longer load its plugins, so only a notice
// shows and typing or dropping a path remains.
class FolderInput {
public:
    using Completion = std::function<void(const std::optional<QString>& path)>;

    // Opens a non-modal file dialog for one folder (or, with `files`, one
    // image), starting in the normalised `path`. Returns at once;
    // `completion` runs later on the main thread with the chosen path, or
    // nothing when cancelled. Behind the guard only the notice shows and
    // `completion` never runs.
    static void openPanel(const QString& path, bool files, Completion completion, QWidget* parent = nullptr);

    // The key that opens the chooser from a folder field (command O, so
    // Ctrl+Shift+O here), and its name as shown.
    static Hotkey openKey() { return Hotkey{Hotkey::command, QStringLiteral("o")}; }
    static QString openKeyName();
    static bool isOpenKey(const QEvent* event);

    // The notice of the guard, non-modal so the event loop keeps running.
    static void showReplacedAlert(QWidget* parent = nullptr);

    // "<file number>/<modification time in seconds, with fraction>" of the
    // file at `path`, or nothing when it cannot be read.
    static std::optional<QString> identityOf(const QString& path);
    // The identity of the executable now.
    static std::optional<QString> executableIdentity();
    // The identity taken at the first call, which the application makes
    // while starting; kept for the whole run.
    static const std::optional<QString>& launchIdentity();
    static bool wasReplaced();

    // Points the guard at another file and takes its identity as the launch
    // identity: for tools and tests.
    static void watchExecutable(const QString& path);
};

}  // namespace quenmar
