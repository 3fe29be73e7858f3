#pragma once

#include "extensions/FoundExtension.h"
#include "extensions/JSONValue.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace quenmar {

class ChoiceMenu;
class ExtensionsModel;
class InstrumentKeyStyle;
class SettingField;
class ToggleSwitch;

// The pane of the extension selected in the overlay: its name with reload,
// folder and log keys, a form of the settings its manifest declares, and its
// log when asked for. Everything shown comes from the model and goes back
// through it; a `sync` updates the widgets in place, so the field being
// typed in keeps its text, cursor and focus.
class ExtensionDetail : public QWidget {
    Q_OBJECT
public:
    ExtensionDetail(ExtensionsModel& model, FoundExtension extension, QWidget* parent = nullptr);

    const FoundExtension& extension() const { return m_extension; }
    // Reads the model, the manager and the settings again.
    void sync(const FoundExtension& extension);

    // What a number field shows for a stored value.
    static QString numberText(const std::optional<JSONValue>& value);

    InstrumentKeyStyle* reloadButton() const { return m_reload; }
    InstrumentKeyStyle* folderButton() const { return m_folder; }
    InstrumentKeyStyle* logButton() const { return m_logButton; }
    // Nothing without declared settings.
    QWidget* form() const { return m_form; }
    QPlainTextEdit* logView() const { return m_log; }
    // The control of one setting: a SettingField, a ToggleSwitch or a ChoiceMenu.
    QWidget* control(const QString& key) const;
    // "gesetzt" or "nicht gesetzt" beside a secret.
    QLabel* secretState(const QString& key) const;

private:
    struct Row {
        ExtensionManifest::Setting::Kind kind = ExtensionManifest::Setting::Kind::text;
        QWidget* control = nullptr;
        QLabel* secretState = nullptr;
    };

    void buildHeader(QVBoxLayout& stack);
    void buildForm();
    QWidget* makeControl(const ExtensionManifest::Setting& setting, Row& row);
    void write(const QString& key, const JSONValue& value);
    void syncValues();
    void syncLog();
    std::optional<JSONValue> storedValue(const QString& key) const;
    bool mayReload() const;

    ExtensionsModel& m_model;
    FoundExtension m_extension;
    QVBoxLayout* m_stack = nullptr;
    InstrumentKeyStyle* m_reload = nullptr;
    InstrumentKeyStyle* m_folder = nullptr;
    InstrumentKeyStyle* m_logButton = nullptr;
    QWidget* m_form = nullptr;
    std::map<QString, Row> m_rows;
    QWidget* m_logBox = nullptr;
    QPlainTextEdit* m_log = nullptr;
};

}  // namespace quenmar
