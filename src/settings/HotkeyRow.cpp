/*
 * Shows one action with its binding and turns clicks into requests to the model. The row stores
 * neither the binding nor whether it is recording: a signal from the model leads to refresh, which
 * reads both again, sets the texts and ends in restyle. A theme change goes straight to restyle,
 * since the texts stay as they are.
 */
#include "settings/HotkeyRow.h"

#include "platform/Localized.h"
#include "settings/SettingRow.h"
#include "settings/SettingsButtons.h"
#include "settings/SettingsModel.h"
#include "settings/SettingsText.h"
#include "ui/ColorTheme.h"
#include "ui/ElidedLabel.h"
#include "ui/InstrumentWell.h"
#include "ui/KeyboardFocusRing.h"
#include "ui/ThemeNotifier.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace quenmar {

HotkeyRow::HotkeyRow(SettingsModel& model, HotkeyAction action, QWidget* parent)
    : QWidget(parent), m_model(model), m_action(action), m_title(new ElidedLabel(action.title(), this)),
      m_controlWidth(SettingRow::defaultControlWidth)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(8);
    // As a settings row's title: two lines, then "…".
    m_title->setMaxLines(2);
    // The text's own width is ignored, so a long title has to fit the space left over instead of
    // widening the row.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_title, 1, Qt::AlignVCenter);
    row->addSpacing(12);

    m_standard = settingsKeyButton(localized("Standard"), [this] { m_model.restoreDefault(m_action); });
    m_standard->setParent(this);
    m_standard->setToolTip(localized("Zurück auf %1").arg(Hotkey::displayString(action.defaultHotkey().mods,
                                                                               action.defaultHotkey().key)));
    row->addWidget(m_standard, 0, Qt::AlignVCenter);

    m_cap = new QPushButton(this);
    m_cap->setFlat(true);
    m_cap->setFocusPolicy(Qt::StrongFocus);
    KeyboardFocusRing::attach(m_cap);
    m_capText = settingsLabel({}, nullptr);
    // Inside a button a label would take the button's text colour.
    m_capText->setForegroundRole(QPalette::WindowText);
    m_well = new InstrumentWell(m_capText, false, m_cap);
    // The well fills the button, so the mouse has to pass through it for a click to reach the cap.
    m_well->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* capLayout = new QHBoxLayout(m_cap);
    capLayout->setContentsMargins(0, 0, 0, 0);
    capLayout->addWidget(m_well);
    row->addWidget(m_cap, 0, Qt::AlignVCenter);
    connect(m_cap, &QPushButton::clicked, this, [this] {
        if (recording())
            m_model.stopRecording();
        else
            m_model.startRecording(m_action);
    });

    connect(&model, &SettingsModel::revisionChanged, this, &HotkeyRow::refresh);
    connect(&model, &SettingsModel::recordingChanged, this, &HotkeyRow::refresh);
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, &HotkeyRow::restyle);
    setControlWidth(m_controlWidth);
    refresh();
}

bool HotkeyRow::recording() const
{
    // The model names the action being recorded, so starting on another row also ends the
    // recording state of this one.
    return m_model.recording() == m_action;
}

void HotkeyRow::setControlWidth(int width)
{
    m_controlWidth = width;
    m_cap->setFixedWidth(width);
}

void HotkeyRow::refresh()
{
    const auto bindings = Hotkey::currentBindings();
    const auto found = bindings.find(m_action);
    // An action missing from the bindings counts as unbound, just like one stored with an empty
    // hotkey.
    const Hotkey current = found == bindings.end() ? Hotkey{} : found->second;
    const Hotkey standard = m_action.defaultHotkey();
    const bool isRecording = recording();
    // An unbound action whose default is unbound too is as it came.
    m_standard->setVisible(!isRecording && current != standard);
    // The prompt takes precedence over the keys. An unbound action shows a dash if it has built-in
    // keys, with the standard button beside it to bring them back; without built-in keys the cap
    // stays empty and the button hidden.
    if (isRecording)
        m_capText->setText(localized("Tasten drücken …"));
    else if (!current.isEmpty())
        m_capText->setText(Hotkey::displayString(current.mods, current.key));
    else
        m_capText->setText(standard.isEmpty() ? QString() : QStringLiteral("–"));
    m_well->setFocused(isRecording);
    m_cap->setAccessibleName(m_action.title() + u' ' + m_capText->text());
    restyle();
}

void HotkeyRow::restyle()
{
    const ColorTheme& theme = ColorTheme::current();
    styleSettingsText(this, 12, theme.fg);
    styleSettingsText(m_title, 12, theme.fg);
    styleSettingsText(m_capText, 12, recording() ? theme.accentText : theme.fg);
    // Bold is put on top of the font just styled, and the height is measured last, so an empty cap
    // keeps the height of a line.
    QFont bold = m_capText->font();
    bold.setBold(true);
    m_capText->setFont(bold);
    m_capText->setMinimumHeight(m_capText->fontMetrics().height());
}

}  // namespace quenmar
