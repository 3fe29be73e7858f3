#pragma once

#include <QWidget>

namespace quenmar {

// A sunken field around one control: the content padded 8 left and right and
// 3 top and bottom, with the well, focused or not, drawn behind it.
class InstrumentWell : public QWidget {
    Q_OBJECT
public:
    explicit InstrumentWell(QWidget* content, bool focused = false, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    bool focused() const { return m_focused; }
    void setFocused(bool focused);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_content;
    bool m_focused;
};

}  // namespace quenmar
