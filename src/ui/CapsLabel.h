#pragma once

#include <QLabel>

namespace quenmar {

// A heading of the instrument look: mono at 11 × the interface scale, spaced
// 0.8 × the scale, in the theme's accentText (accent) or muted. The text is
// shown as given; callers pass upper case.
class CapsLabel : public QLabel {
    Q_OBJECT
public:
    explicit CapsLabel(const QString& text, bool bold = true, bool accent = false, QWidget* parent = nullptr);

    bool bold() const { return m_bold; }
    bool accent() const { return m_accent; }

private:
    void applyLook();

    bool m_bold;
    bool m_accent;
};

}  // namespace quenmar
