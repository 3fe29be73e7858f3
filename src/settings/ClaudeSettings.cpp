/*
 * Builds the switches and menus for starting Claude, each bound to a setting through the model.
 * The mode, model and effort menus take their values from lists in Settings and pass them through
 * withDefault(), which turns plain values into labelled choices.
 */
#include "settings/ClaudeSettings.h"

#include "platform/Localized.h"

namespace quenmar {

QList<std::pair<QString, QString>> ClaudeSettings::withDefault(const QStringList& values)
{
    QList<std::pair<QString, QString>> options;
    // Only the label of an empty value is replaced; the value stays empty and is stored so. A list
    // of "" and "x" gives ("", "Standard") and ("x", "x").
    for (const QString& value : values)
        options.append({value, value.isEmpty() ? localized("Standard") : value});
    return options;
}

ClaudeSettings::ClaudeSettings(SettingsModel& model, QWidget* parent)
    : SettingsPage(model, localized("Claude"), localized("gilt für neu gestartete Claude-Prozesse"), parent)
{
    // Turns a function that returns a list into one that returns menu choices, calling it anew
    // each time. The function pointer is captured by copy, because the inner lambda lives on after
    // choices() has returned.
    auto choices = [](const QStringList& (*values)()) {
        return [values] { return withDefault(values()); };
    };
    setRows({
        onOff(localized("Im Fullscreen starten (kein doppelter Text beim Scrollen)"),
              model.binding(&Settings::claudeFullscreen, &Settings::setClaudeFullscreen)),
        onOff(localized("Bypass-Modus erlauben (--allow-dangerously-skip-permissions)"),
              model.binding(&Settings::claudeAllowBypass, &Settings::setClaudeAllowBypass)),
        menu<QString>(localized("Startmodus"),
                      model.binding<QString>(&Settings::claudeMode, [](QString v) { Settings::setClaudeMode(v); }),
                      choices(&Settings::claudeModeChoices)),
        menu<QString>(localized("Modell"),
                      model.binding<QString>(&Settings::claudeModel, [](QString v) { Settings::setClaudeModel(v); }),
                      choices(&Settings::claudeModelChoices)),
        menu<QString>(localized("Effort"),
                      model.binding<QString>(&Settings::claudeEffort, [](QString v) { Settings::setClaudeEffort(v); }),
                      choices(&Settings::claudeEffortChoices)),
        onOff(localized("Sessions dürfen andere Sessions steuern (quenmar send, capture, kill)"),
              model.binding(&Settings::controlOtherSessions, &Settings::setControlOtherSessions)),
    });
}

}  // namespace quenmar
