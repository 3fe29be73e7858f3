#include "app/WindowList.h"

#include "model/SettingsDefaults.h"

#include <algorithm>

namespace quenmar {

QList<int> WindowList::storedIndices(const QVariant& value)
{
    QList<int> indices;
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList) {
        for (const QVariant& element : value.toList()) {
            const bool isNumber = element.typeId() == QMetaType::Int || element.typeId() == QMetaType::LongLong ||
                                  element.typeId() == QMetaType::Double;
            if (!isNumber || element.toDouble() != double(element.toInt()) || element.toInt() < 0)
                return {0};
            indices.append(element.toInt());
        }
    }
    if (indices.isEmpty())
        return {0};
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    return indices;
}

int WindowList::newWindowIndex(const QList<int>& open)
{
    int index = 1;
    while (open.contains(index))
        ++index;
    return index;
}

QStringList WindowList::windowKeys(int index)
{
    const QString suffix = MainWindowController::windowSuffix(index);
    QStringList keys;
    for (const char* key : {"workspace.selected", "workspace.mode", "workspace.auto", "sidebar.width",
                            "rightSidebar.width", "rightSidebar.visible"})
        keys.append(QLatin1StringView(key) + suffix);
    return keys;
}

MainWindowController& WindowList::open(int index)
{
    m_windows.push_back(m_build(index, m_current));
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
    std::unique_ptr<MainWindowController> closing = std::move(*found);
    m_windows.erase(found);
    if (m_current == &controller)
        m_current = m_windows.empty() ? nullptr : m_windows.back().get();
    closing->teardown();
    for (const QString& key : windowKeys(closing->index()))
        quenmarSettingsDefaults().remove(key);
    storeIndices();
    // The window's own close event may still be on the stack.
    closing.release()->deleteLater();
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
