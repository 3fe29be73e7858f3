/*
 * Holds the state behind the extensions overlay and turns keys, clicks and manager changes into
 * calls on the manager, the settings and the replaceable effects. The manager's changes arrive
 * through onChange and refresh(), which spaces them out, while the model's own edits emit
 * changed() directly through notify() or publish(). Reading, storing, searching and installing are
 * futures with continuations on mainThreadContext(), so loadStored() and search() compare a late
 * answer with the present selection or query before using it. Enabling an extension for the first
 * time takes two calls: toggle() parks it in m_confirmEnable and enableConfirmed() carries it out.
 */
#include "extensionviews/ExtensionsModel.h"

#include "extensions/ExtensionManager.h"
#include "model/Settings.h"
#include "platform/Localized.h"
#include "platform/MainThreadContinuation.h"
#include "platform/Opener.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

namespace quenmar {

namespace {

// These keys decide in loadStored() which values are reduced to the mere fact that they are set.
QSet<QString> secretKeys(const FoundExtension& extension)
{
    QSet<QString> keys;
    if (!extension.manifest)
        return keys;
    for (const ExtensionManifest::Setting& setting : extension.manifest->settings) {
        if (setting.kind() == ExtensionManifest::Setting::Kind::secret)
            keys.insert(setting.key);
    }
    return keys;
}

// A focused read-only field does not count as an editor, since typing changes nothing there.
bool isTextEditor(const QWidget* widget)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    return false;
}

}  // namespace

ExtensionsModel::ExtensionsModel(ExtensionManager& manager, const Clock& clock, Effects effects, QObject* parent)
    : QObject(parent), m_manager(manager), m_clock(clock), m_effects(std::move(effects))
{
    // The two effects without a member initialiser get their defaults here, so a test replaces
    // just those it needs.
    if (!m_effects.beep)
        m_effects.beep = &QApplication::beep;
    if (!m_effects.showFolder)
        m_effects.showFolder = &Opener::showFolder;
    m_trailing.setSingleShot(true);
    connect(&m_trailing, &QTimer::timeout, this, [this] {
        // Cleared before publishing, so a refresh() called while the views handle changed() can
        // arm the timer again instead of being swallowed.
        m_pending = false;
        publish();
    });
    // The callback stays in the manager after the model is gone, hence the QPointer. A handler set
    // earlier is moved into the new one and runs first, so it is not cut off.
    QPointer<ExtensionsModel> self(this);
    m_manager.onChange = [before = std::move(m_manager.onChange), self] {
        if (before)
            before();
        if (self)
            self->refresh();
    };
}

ExtensionsModel::~ExtensionsModel() = default;

// Publishes at once if the last publish is at least 200 ms old, otherwise once at the end of that
// interval. After a publish 50 ms ago the timer starts with 150 ms; further calls return early
// until it fires, and the views then read the latest state.
void ExtensionsModel::refresh()
{
    if (m_pending)
        return;
    const auto now = m_clock.monotonic();
    // The -1 lets the very first call through. Cutting the elapsed time to whole milliseconds
    // rounds the wait up: 199.6 ms counts as 199 and leaves 1 ms.
    const auto remaining =
        m_lastPublish ? publishInterval - std::chrono::duration_cast<std::chrono::milliseconds>(now - *m_lastPublish)
                      : std::chrono::milliseconds{-1};
    if (remaining.count() > 0) {
        m_pending = true;
        m_trailing.start(remaining);
        return;
    }
    publish();
}

// Also restarts the interval that refresh() measures, so manager changes following a toggle wait
// their turn. A timer already running is not stopped and publishes once more.
void ExtensionsModel::publish()
{
    m_lastPublish = m_clock.monotonic();
    const qsizetype count = m_manager.found().size();
    // A shrunken list moves the selection to its last row: with m_selected at 4 and three
    // extensions left, this calls select(2), which emits changed() on its own before the one
    // below. An empty list leaves the index alone, and selectedExtension() then returns nothing.
    if (count > 0 && m_selected >= count)
        select(int(count - 1));
    ++m_publishCount;
    emit changed();
}

void ExtensionsModel::notify() { emit changed(); }

void ExtensionsModel::beep() { m_effects.beep(); }

// Hands out a copy, so the result does not depend on the manager's list staying unchanged.
std::optional<FoundExtension> ExtensionsModel::selectedExtension() const
{
    const QList<FoundExtension>& found = m_manager.found();
    if (m_selected < 0 || m_selected >= found.size())
        return std::nullopt;
    return found[m_selected];
}

void ExtensionsModel::select(int index)
{
    const qsizetype count = m_manager.found().size();
    if (count == 0)
        return;
    // Stepping past an end stays on the end row: Up on row 0 asks for -1, becomes 0, equals the
    // selection and ends without a notification.
    index = std::clamp(index, 0, int(count - 1));
    if (index == m_selected)
        return;
    m_selected = index;
    notify();
    // The views move to the new row first; the values are read on a later turn of the event loop.
    QMetaObject::invokeMethod(this, [this] { loadStored(); }, Qt::QueuedConnection);
}

void ExtensionsModel::setShowLog(bool on)
{
    m_showLog = on;
    notify();
}

void ExtensionsModel::setQuery(const QString& text)
{
    m_query = text;
    notify();
}

void ExtensionsModel::cancelConfirm()
{
    m_confirmEnable.reset();
    notify();
}

void ExtensionsModel::setWindow(QWidget* window)
{
    m_window = window;
    if (!window && m_confirmEnable)
        cancelConfirm();
}

QFuture<void> ExtensionsModel::loadStored()
{
    const std::optional<FoundExtension> extension = selectedExtension();
    if (!extension)
        return QtFuture::makeReadyFuture();
    return m_manager.settings().readExtensionSettings(*extension).then(
        mainThreadContext(), whileAlive(this, [this, extension = *extension](const ExtensionSettings::Config& values) {
            // Compared by name, because the same position may hold another extension by the time
            // the answer arrives.
            const std::optional<FoundExtension> now = selectedExtension();
            if (!now || now->name != extension.name)
                return;
            const QSet<QString> secrets = secretKeys(extension);
            m_stored.clear();
            m_secretsSet.clear();
            for (const auto& [key, value] : values) {
                // Of a secret only the key is kept; its value is dropped here and does not enter
                // m_stored.
                if (secrets.contains(key))
                    m_secretsSet.insert(key);
                else
                    m_stored.emplace(key, value);
            }
            notify();
        }));
}

bool ExtensionsModel::isEnabled(const QString& name) const { return Settings::enabledExtensions().contains(name); }

QFuture<void> ExtensionsModel::saveSetting(const FoundExtension& extension, const QString& key,
                                           const JSONValue& value)
{
    return m_manager.settings()
        .writeExtensionSetting(value, extension, key)
        .then(mainThreadContext(), whileAlive(this, [this, extension] {
                  // Runs after the write, so the reload comes when the new value is already
                  // stored. Whether the extension is enabled is asked now, not when saving began.
                  if (mayReload(extension))
                      m_manager.handle(extension.name, {SupervisorEvent::Reload{}});
                  // The returned future is unwrapped below, so the caller's future finishes only
                  // after the values have been read again.
                  return loadStored();
              }))
        .unwrap();
}

// Switching off and switching on an acknowledged extension take effect at once and publish without
// the throttle. An extension not yet acknowledged is only parked, with its enabled state untouched
// until enableConfirmed().
void ExtensionsModel::toggle(const FoundExtension& extension)
{
    if (extension.problem) {
        beep();
        return;
    }
    if (isEnabled(extension.name)) {
        m_manager.setEnabled(extension.name, false);
        publish();
    } else if (Settings::acknowledgedExtensions().contains(extension.name)) {
        m_manager.setEnabled(extension.name, true);
        publish();
    } else {
        m_confirmEnable = extension;
        notify();
    }
}

void ExtensionsModel::enableConfirmed()
{
    if (!m_confirmEnable)
        return;
    // Taken out before publish(), so the views find no pending confirmation when they sync.
    const FoundExtension extension = *std::exchange(m_confirmEnable, std::nullopt);
    QStringList acknowledged = Settings::acknowledgedExtensions();
    if (!acknowledged.contains(extension.name)) {
        acknowledged.append(extension.name);
        Settings::setAcknowledgedExtensions(acknowledged);
    }
    m_manager.setEnabled(extension.name, true);
    publish();
}

bool ExtensionsModel::mayReload(const FoundExtension& extension) const
{
    return !extension.problem && isEnabled(extension.name);
}

void ExtensionsModel::reload(const FoundExtension& extension)
{
    if (!mayReload(extension)) {
        beep();
        return;
    }
    m_manager.handle(extension.name, {SupervisorEvent::Reload{}});
}

void ExtensionsModel::showFolder(const QString& folder) { m_effects.showFolder(folder); }

std::optional<ExtensionsModel::Key> ExtensionsModel::keyEquivalent(const QKeyEvent& event)
{
    // Shift is refused too, so an upper-case letter comes from Caps Lock, and handleKey() lowers
    // it. The keypad flag is not in the mask, so arrows that carry it still pass.
    if (event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    if (event.key() == Qt::Key_Down)
        return Key{Key::Arrow::down, {}};
    if (event.key() == Qt::Key_Up)
        return Key{Key::Arrow::up, {}};
    const QString text = event.text();
    // Return, Escape and Tab carry no text or a control character and end here, while a space
    // counts as printable.
    if (text.isEmpty() || !text[0].isPrint())
        return std::nullopt;
    return Key{Key::Arrow::none, text[0]};
}

// Space and R count as handled even with nothing selected; false means the key is none of the
// overlay's commands.
bool ExtensionsModel::handleKey(const Key& key)
{
    if (key.arrow != Key::Arrow::none) {
        select(m_selected + (key.arrow == Key::Arrow::up ? -1 : 1));
        return true;
    }
    const QChar character = key.character.toLower();
    if (character == u' ') {
        if (const std::optional<FoundExtension> extension = selectedExtension())
            toggle(*extension);
        return true;
    }
    if (character == u'r') {
        if (const std::optional<FoundExtension> extension = selectedExtension())
            reload(*extension);
        return true;
    }
    if (character == u'l') {
        setShowLog(!m_showLog);
        return true;
    }
    return false;
}

bool ExtensionsModel::isEditingText() const
{
    if (!m_window)
        return false;
    QWidget* focus = QApplication::focusWidget();
    // isAncestorOf() is false for the window itself, hence the separate comparison.
    return focus && (focus == m_window || m_window->isAncestorOf(focus)) && isTextEditor(focus);
}

QFuture<void> ExtensionsModel::search()
{
    const QString text = m_query;
    m_searching = true;
    m_storeError.reset();
    notify();
    return m_effects.search(text).then(
        mainThreadContext(), whileAlive(this, [this, text](const GitHubExtensions::Outcome<QList<RemoteExtension>>& hits) {
            // A failed search leaves the previous results in place, and hits for a text that has
            // changed since are not taken over.
            if (!hits)
                m_storeError = localized("Suche fehlgeschlagen: %1").arg(hits.error().description());
            else if (m_query == text)
                m_results = *hits;
            m_searching = false;
            notify();
        }));
}

QFuture<void> ExtensionsModel::install(const RemoteExtension& remote)
{
    const QString key = remote.id();
    m_installing.insert(key);
    m_storeError.reset();
    notify();
    return m_effects.install(remote, m_manager.catalogDir(), Settings::extensionOrigins())
        .then(mainThreadContext(), whileAlive(this, [this, key](const GitHubExtensions::Outcome<GitHubExtensions::Installed>& installed) {
            if (installed) {
                // Read again instead of reusing the map passed to the installation: another one
                // may have stored its origin meanwhile, and writing back the older copy would lose
                // it.
                GitHubExtensions::Origins origins = Settings::extensionOrigins();
                origins.insert(installed->name, key);
                Settings::setExtensionOrigins(origins);
                // A name still switched on from a copy deleted by hand would
                // otherwise start the new, unreviewed code at once.
                if (!installed->updated && isEnabled(installed->name)) {
                    QStringList enabled = Settings::enabledExtensions();
                    enabled.removeAll(installed->name);
                    Settings::setEnabledExtensions(enabled);
                }
                m_manager.rescan();
            } else {
                m_storeError =
                    localized("Installieren fehlgeschlagen: %1").arg(installed.error().description());
            }
            m_installing.remove(key);
            notify();
        }));
}

// Origins map an installed name to a remote id, so the lookup goes by value. A recorded name
// counts only while the manager still finds it, so a deleted copy reads as not installed. Without
// a recorded origin, the repository's name is compared with the found names.
bool ExtensionsModel::isInstalled(const RemoteExtension& remote) const
{
    const QString key = remote.id();
    const GitHubExtensions::Origins origins = Settings::extensionOrigins();
    const QList<FoundExtension>& found = m_manager.found();
    const auto named = [&found](const QString& name) {
        return std::ranges::any_of(found, [&name](const FoundExtension& e) { return e.name == name; });
    };
    for (auto it = origins.cbegin(); it != origins.cend(); ++it) {
        if (it.value() == key)
            return named(it.key());
    }
    return named(remote.repo);
}

void ExtensionsModel::openFolder()
{
    // Creates the folder before the first installation; mkpath() also succeeds when it already
    // exists.
    QDir().mkpath(m_manager.catalogDir());
    m_effects.showFolder(m_manager.catalogDir());
}

}  // namespace quenmar
