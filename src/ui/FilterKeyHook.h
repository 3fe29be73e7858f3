#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QKeyEvent;

namespace quenmar {

class ListFilter;

// Put behind a filtered list: once inside an overlay panel, it makes the
// panel hand every key to the filter first. It draws nothing. In any other
// window it does nothing.
class FilterKeyHook : public QWidget {
    Q_OBJECT
public:
    // `first`, when given, sees each key before the filter; true means the
    // key was used.
    FilterKeyHook(ListFilter* filter, QWidget* parent = nullptr, std::function<bool(QKeyEvent*)> first = {});

protected:
    bool event(QEvent* event) override;

private:
    void install();

    QPointer<ListFilter> m_filter;
    std::function<bool(QKeyEvent*)> m_first;
};

}  // namespace quenmar
