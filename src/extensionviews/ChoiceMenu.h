#pragma once

#include "extensions/ExtensionManifest.h"

#include <QAbstractButton>

#include <functional>
#include <optional>
#include <vector>

namespace quenmar {

// The pop-up menu of a "choice" setting: its face shows the label of the
// stored value, the raw value when no option has it, or "–" when nothing is
// stored; the menu ticks the stored option.
class ChoiceMenu : public QAbstractButton {
    Q_OBJECT
public:
    ChoiceMenu(std::vector<ExtensionManifest::Option> options, std::function<void(const QString&)> pick,
               QWidget* parent = nullptr);

    void setSelected(const std::optional<QString>& value);
    const std::optional<QString>& selected() const { return m_selected; }
    // The text on the face.
    QString currentText() const;
    // Runs the menu; `pick` gets the chosen option's value.
    void openMenu();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<ExtensionManifest::Option> m_options;
    std::function<void(const QString&)> m_pick;
    std::optional<QString> m_selected;
};

}  // namespace quenmar
