/*
 * Shows the state of one local-model provider as a busy bar, a text and a reload button inside a
 * settings row. The constructor builds the widgets once; from then on reread() alone decides what
 * they show. It pulls the status from the access object each time, at construction and whenever
 * that object or the theme reports a change, so colours and scaled sizes follow as well. The
 * reload button only asks for a refresh and leaves the display alone until a change is reported.
 */
#include "settings/LocalStatusRow.h"

#include "platform/Localized.h"
#include "settings/LocalListRow.h"
#include "settings/LocalModelsAccess.h"
#include "settings/SettingsButtons.h"
#include "settings/SettingsText.h"
#include "ui/ColorTheme.h"
#include "ui/ElidedLabel.h"
#include "ui/ThemeNotifier.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QProgressBar>

#include <cmath>

namespace quenmar {

namespace {

QWidget* statusControl()
{
    auto* control = new QWidget;
    auto* line = new QHBoxLayout(control);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    return control;
}

}  // namespace

LocalStatusRow::LocalStatusRow(LocalModelsAccess& access, LocalProviderKind provider, const QString& hint,
                               QWidget* parent)
    : SettingRow(localized("Status"), statusControl(), parent), m_access(access), m_provider(provider), m_hint(hint),
      m_busy(new QProgressBar), m_label(new ElidedLabel({}, nullptr, Qt::ElideMiddle))
{
    // The cast holds because statusControl() gave the control a QHBoxLayout. The base class takes
    // the control before the members below exist, so it is filled only here.
    auto* line = static_cast<QHBoxLayout*>(control()->layout());
    // An equal minimum and maximum make the bar indeterminate: a check has no measurable progress.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    line->addWidget(m_busy, 0, Qt::AlignVCenter);
    line->addWidget(m_label, 0, Qt::AlignVCenter);
    line->addSpacing(4);
    line->addStretch(1);
    m_reload = settingsKeyButton(localized("Neu laden"), [this] { m_access.refresh(m_provider); });
    m_reload->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    line->addWidget(m_reload, 0, Qt::AlignVCenter);
    connect(&access, &LocalModelsAccess::changed, this, &LocalStatusRow::reread);
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, &LocalStatusRow::reread);
    reread();
}

void LocalStatusRow::reread()
{
    using Kind = LocalModels::Status::Kind;
    const ColorTheme& theme = ColorTheme::current();
    const LocalModels::Status status = m_access.providerStatus(m_provider);
    const double scale = currentUIScale();
    // Rounded to whole pixels: at scale 1.25 the bar is 20 wide, and its height of 7.5 becomes 8.
    m_busy->setFixedSize(static_cast<int>(std::round(16 * scale)), static_cast<int>(std::round(6 * scale)));
    m_busy->setVisible(status.kind == Kind::checking);
    switch (status.kind) {
    case Kind::ready:
        m_label->setText(status.text);
        m_label->setMode(Qt::ElideMiddle);
        styleSettingsText(m_label, 12, theme.accentText);
        m_label->setToolTip(plainToolTip(status.text));
        break;
    case Kind::failed:
        m_label->setText(status.text);
        m_label->setMode(Qt::ElideRight);
        styleSettingsText(m_label, 12, theme.errorText);
        m_label->setToolTip(plainToolTip(status.text + u'\n' + m_hint));
        break;
    case Kind::checking:
        m_label->setText(localized("prüft …"));
        styleSettingsText(m_label, 12, theme.muted);
        // The label is reused for every state, so a tool tip left by ready or failed has to be
        // cleared.
        m_label->setToolTip({});
        break;
    case Kind::off:
        m_label->setText(localized("aus"));
        styleSettingsText(m_label, 12, theme.muted);
        m_label->setToolTip({});
        break;
    }
}

}  // namespace quenmar
