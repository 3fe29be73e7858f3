/*
 * Keeps the open main windows and converts their state to and from stored settings. The static
 * functions work on their arguments alone. The other methods work on m_windows, which owns the
 * controllers in opening order, and on m_current, which points to one without owning it. open()
 * and close() rewrite the stored indices once the list has changed, while the front window and the
 * terminals' places are written only by storeFront().
 */
#include "app/WindowList.h"

#include "model/SettingsDefaults.h"

#include <algorithm>
#include <optional>

namespace quenmar {

namespace {

// A stored window index: a whole number from 0 up, of any number kind.
std::optional<int> storedIndex(const QVariant& value)
{
    const bool isNumber = value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong ||
                          value.typeId() == QMetaType::Double;
    // The double and int forms must agree: 3.0 passes as 3, while 2.5 and a number too large for
    // an int differ from their int form and give nothing.
    if (!isNumber || value.toDouble() != double(value.toInt()) || value.toInt() < 0)
        return std::nullopt;
    return value.toInt();
}

}  // namespace

QList<int> WindowList::storedIndices(const QVariant& value)
{
    QList<int> indices;
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList) {
        for (const QVariant& element : value.toList()) {
            const std::optional<int> index = storedIndex(element);
            // One bad element discards the whole list: [2, "x", 5] gives {0}, not {2, 5}. The
            // elements of a string list are strings, so it ends here too.
            if (!index)
                return {0};
            indices.append(*index);
        }
    }
    if (indices.isEmpty())
        return {0};
    std::sort(indices.begin(), indices.end());
    // unique() drops only neighbouring duplicates, hence the sort first: 3, 1, 3 becomes 1, 3, 3
    // and then 1, 3.
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    return indices;
}

int WindowList::newWindowIndex(const QList<int>& open)
{
    // Index 0 is not handed out even when it is free. Gaps are filled first, so {0, 1, 3} gives 2,
    // and a closed window's index can come back.
    int index = 1;
    while (open.contains(index))
        ++index;
    return index;
}

QStringList WindowList::windowKeys(int index)
{
    const QString suffix = MainWindowController::windowSuffix(index);
    QStringList keys;
    for (const char* key : {"workspace.selected", "workspace.focused", "workspace.mode", "workspace.auto",
                            "sidebar.width", "rightSidebar.width", "rightSidebar.visible"})
        keys.append(QLatin1StringView(key) + suffix);
    return keys;
}

QHash<QString, int> WindowList::storedTerminalWindows(const QVariant& value)
{
    QHash<QString, int> windows;
    if (value.typeId() != QMetaType::QVariantMap)
        return windows;
    const QVariantMap stored = value.toMap();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        if (const std::optional<int> index = storedIndex(it.value()))
            windows.insert(it.key(), *index);
    }
    return windows;
}

int WindowList::storedFront(const QVariant& value, const QList<int>& open)
{
    const std::optional<int> stored = storedIndex(value);
    // With {1, 3} open, a stored 3 gives 3 and a stored 2 gives 1; an empty list gives 0.
    return stored && open.contains(*stored) ? *stored : open.value(0);
}

MainWindowController& WindowList::open(int index)
{
    // A step aside from the window opened last, wherever the keyboard is:
    // from the current one a third window would land on the second.
    MainWindowController* last = m_windows.empty() ? nullptr : m_windows.back().get();
    m_windows.push_back(m_build(index, last));
    m_current = m_windows.back().get();
    storeIndices();
    return *m_current;
}

void WindowList::close(MainWindowController& controller)
{
    const auto found = std::find_if(m_windows.begin(), m_windows.end(),
                                    [&](const auto& window) { return window.get() == &controller; });
    if (found == m_windows.end())
        return;
    // Ownership moves out first, since erase() would otherwise destroy the controller while it is
    // still needed below.
    std::unique_ptr<MainWindowController> closing = std::move(*found);
    m_windows.erase(found);
    if (m_current == &controller)
        m_current = m_windows.empty() ? nullptr : m_windows.back().get();
    closing->teardown();
    // A later window may get the same index from newWindowIndex() and would find these values if
    // they stayed.
    for (const QString& key : windowKeys(closing->index()))
        quenmarSettingsDefaults().remove(key);
    // Closing the last window stores an empty list, which storedIndices() reads as {0}.
    storeIndices();
    // The window's own close event may still be on the stack.
    closing.release()->deleteLater();
}

void WindowList::storeFront(const QHash<QString, int>& terminalWindows) const
{
    SettingsDefaults& store = quenmarSettingsDefaults();
    if (m_current)
        store.setValue(QString::fromLatin1(currentKey), m_current->index());
    QVariantMap stored;
    for (auto it = terminalWindows.cbegin(); it != terminalWindows.cend(); ++it)
        stored.insert(it.key(), it.value());
    store.setValue(QString::fromLatin1(terminalsKey), stored);
}

QList<MainWindowController*> WindowList::windows() const
{
    QList<MainWindowController*> list;
    for (const auto& window : m_windows)
        list.append(window.get());
    return list;
}

QList<int> WindowList::indices() const
{
    QList<int> list;
    for (const auto& window : m_windows)
        list.append(window->index());
    std::sort(list.begin(), list.end());
    return list;
}

MainWindowController* WindowList::controllerForWindow(const QObject* window) const
{
    // A null argument would otherwise match a controller whose window() is null.
    if (!window)
        return nullptr;
    for (const auto& controller : m_windows) {
        if (controller->window() == window)
            return controller.get();
    }
    return nullptr;
}

void WindowList::storeIndices() const
{
    QVariantList stored;
    for (const int index : indices())
        stored.append(index);
    quenmarSettingsDefaults().setValue(QString::fromLatin1(openKey), stored);
}

}  // namespace quenmar
