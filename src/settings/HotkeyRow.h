#pragma once

#include "model/HotkeyAction.h"
#include "ui/ElidedLabel.h"

#include <QWidget>

class QAbstractButton;
class QLabel;
class QPushButton;

namespace quenmar {

class InstrumentWell;
class SettingsModel;

// One keyboard action on a shortcut page: its title, "Standard" while the
// binding differs from the built-in one, and the key cap that starts or
// stops recording. Shows the store as it is after every change.
class HotkeyRow : public QWidget {
    Q_OBJECT
public:
    HotkeyRow(SettingsModel& model, HotkeyAction action, QWidget* parent = nullptr);

    HotkeyAction action() const { return m_action; }
    ElidedLabel* titleLabel() const { return m_title; }
    // Hidden while recording or while the binding is the built-in one.
    QAbstractButton* standardButton() const { return m_standard; }
    QPushButton* keyCap() const { return m_cap; }
    QLabel* capLabel() const { return m_capText; }
    int controlWidth() const { return m_controlWidth; }
    void setControlWidth(int width);

private:
    void refresh();
    void restyle();
    bool recording() const;

    SettingsModel& m_model;
    HotkeyAction m_action;
    ElidedLabel* m_title;
    QAbstractButton* m_standard;
    QPushButton* m_cap;
    InstrumentWell* m_well;
    QLabel* m_capText;
    int m_controlWidth;
};

}  // namespace quenmar
