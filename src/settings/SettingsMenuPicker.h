#pragma once

#include "settings/SettingsBinding.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <optional>
#include <utility>

class QLabel;
class QMenu;

namespace quenmar {

// A choice among labelled values: the closed control shows the label of the
// stored value ("–" when no option has it) with a chevron on a well; a click
// or Space opens a menu with a check mark at the stored value, and choosing
// an entry writes its value through the binding.
class SettingsMenuPicker : public QWidget {
    Q_OBJECT
public:
    using Options = QList<std::pair<QVariant, QString>>;

    // `options` is asked each time the control is drawn, so labels follow
    // the language.
    SettingsMenuPicker(SettingsBinding<QVariant> selection, std::function<Options()> options,
                       QWidget* parent = nullptr);

    template <class T>
    static SettingsMenuPicker* make(SettingsBinding<T> selection, std::function<QList<std::pair<T, QString>>()> options)
    {
        return new SettingsMenuPicker(
            {[get = selection.get] { return QVariant::fromValue(get()); },
             [set = selection.set](const QVariant& value) { set(value.value<T>()); }},
            [options] {
                Options list;
                for (const auto& [value, label] : options())
                    list.append({QVariant::fromValue(value), label});
                return list;
            });
    }
    // "an" and "aus".
    static SettingsMenuPicker* onOff(SettingsBinding<bool> isOn);

    QString currentLabel() const;
    QStringList entryLabels() const;
    // The entry with the check mark, none when no option holds the value.
    std::optional<qsizetype> checkedEntry() const;
    void choose(qsizetype entry);
    // The menu as it opens now; the caller owns it.
    QMenu* buildMenu();
    QLabel* label() const { return m_label; }

public slots:
    // Reads the binding again.
    void refresh();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void openMenu();
    void restyle();

    SettingsBinding<QVariant> m_selection;
    std::function<Options()> m_options;
    QLabel* m_label;
    QWidget* m_chevron;
};

}  // namespace quenmar
