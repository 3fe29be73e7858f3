#pragma once

#include "extensions/ExtensionState.h"
#include "extensions/FoundExtension.h"
#include "ui/ElidedLabel.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QLabel;

namespace quenmar {

class ColorCapsule;
class ExtensionsModel;
class InstrumentSurfaceView;
class ToggleSwitch;
struct ColorTheme;

// One installed extension in the overlay's list: its state dot, name,
// version and switch, its state line, description and declared rights.
// A click anywhere selects it.
class ExtensionRow : public QWidget {
    Q_OBJECT
public:
    ExtensionRow(ExtensionsModel& model, const FoundExtension& extension, QWidget* parent = nullptr);

    const FoundExtension& extension() const { return m_extension; }
    void sync(const FoundExtension& extension, bool selected);

    // The state dot's colour.
    static QColor dotColor(const ExtensionState& state, bool problem, const ColorTheme& theme);

    std::function<void()> onClick;

    ToggleSwitch* toggle() const { return m_switch; }
    ElidedLabel* stateLine() const { return m_state; }
    QLabel* permissions() const { return m_permissions; }
    QColor currentDotColor() const;
    bool isSelected() const { return m_highlight != nullptr; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ExtensionsModel& m_model;
    FoundExtension m_extension;
    ColorCapsule* m_dot;
    QLabel* m_name;
    QLabel* m_version;
    ToggleSwitch* m_switch;
    ElidedLabel* m_state;
    QLabel* m_description;
    QLabel* m_permissions;
    InstrumentSurfaceView* m_highlight = nullptr;
};

}  // namespace quenmar
