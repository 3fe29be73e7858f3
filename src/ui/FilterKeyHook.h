#pragma once

#include <QPointer>
#include <QWidget>

namespace quenmar {

class ListFilter;

// Put behind a filtered list: once inside an overlay panel, it makes the
// panel hand every key to the filter first. It draws nothing. In any other
// window it does nothing.
class FilterKeyHook : public QWidget {
    Q_OBJECT
public:
    FilterKeyHook(ListFilter* filter, QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;

private:
    void install();

    QPointer<ListFilter> m_filter;
};

}  // namespace quenmar
