#pragma once

#include <QWidget>

class QLabel;

namespace quenmar {

class CapsLabel;

// A section's heading: its title in accented capitals and, when there is
// one, a short note beside it, cut to one line.
class SettingsHeading : public QWidget {
    Q_OBJECT
public:
    SettingsHeading(const QString& title, const QString& note, QWidget* parent = nullptr);

    CapsLabel* titleLabel() const { return m_title; }
    // None when the note is empty.
    QLabel* noteLabel() const { return m_note; }

private:
    void restyle();

    CapsLabel* m_title;
    QLabel* m_note = nullptr;
};

}  // namespace quenmar
