/*
 * Builds the rows for using llama.cpp and decides which of them are listed. The constructor makes
 * the switch, the fields, the status and the hint once; currentRows then picks from these members
 * and asks the model rows for theirs each time. What the user changes is written through the
 * setLocalLlama functions, with one debounce shared by the switch and the fields.
 */
#include "settings/LlamaCppSettings.h"

#include "localmodels/LocalSettings.h"
#include "model/PathNames.h"
#include "platform/Localized.h"
#include "settings/LocalModelRows.h"
#include "settings/LocalModelsAccess.h"
#include "settings/LocalStatusRow.h"
#include "settings/LocalTextField.h"
#include "settings/SettingRow.h"
#include "settings/SettingsMenuPicker.h"
#include "settings/SettingsText.h"
#include "ui/ColorTheme.h"
#include "ui/ThemeNotifier.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>

namespace quenmar {

namespace {

constexpr auto provider = LocalProviderKind::llamacpp;

QWidget* hintRow()
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(10, 6, 10, 6);
    QLabel* text = settingsLabel(localized("Neue Modelle: einmal im Terminal mit llama-server -hf <Repo> laden (landet "
                                           "im Cache) oder GGUF-Dateien in den Modellordner legen"),
                                 row, true);
    line->addWidget(text);
    // With the label as context the connection ends when the label goes, so the captured pointer
    // is not used after that.
    auto restyle = [text] { styleSettingsText(text, 11, ColorTheme::current().muted); };
    QObject::connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, text, restyle);
    restyle();
    return row;
}

}  // namespace

// The debounce runs on the access object and not on this section, so an action still waiting when
// the section closes can run as long as the access exists. As a Debounce holds one action, a newly
// scheduled one replaces what waited, whichever control it came from.
LlamaCppSettings::LlamaCppSettings(LocalModelsAccess& access, QWidget* parent)
    : LocalSettingsSection(access, localized("Lokale Modelle: llama.cpp"),
                           localized("ohne Adresse startet Quenmar llama-server selbst, er endet mit Quenmar"), parent),
      m_debounce(access.clock(), &access), m_models(new LocalModelRows(access, provider, this))
{
    const SettingsBinding<bool> enabled = flags().binding<bool>(&LocalSettings::llamaEnabled, [this](bool on) {
        switchProvider(m_debounce, provider, [on] { setLocalLlamaEnabled(on); });
    });
    m_switch = keep(new SettingRow(localized("llama.cpp nutzen"), SettingsMenuPicker::onOff(enabled)));
    // No placeholder yet: currentRows sets it from the path found at that time.
    m_binary = field({}, LocalSettings::llamaBinary(), &setLocalLlamaBinary);
    m_dir = field(localized("nur der Cache von llama.cpp"), LocalSettings::llamaModelsDir(), &setLocalLlamaModelsDir);
    m_url = field(localized("leer = Quenmar startet ihn"), LocalSettings::llamaURL(), &setLocalLlamaURL);
    m_fieldRows = {keep(new SettingRow(localized("Pfad zu llama-server (leer = automatisch)"), m_binary)),
                   keep(new SettingRow(localized("Modellordner mit GGUF-Dateien (optional)"), m_dir)),
                   keep(new SettingRow(localized("Adresse eines laufenden llama-server (optional)"), m_url))};
    m_status = keep(new LocalStatusRow(
        access, provider,
        // Debian carries no llama.cpp package: the two ways that work here.
        localized("llama-server in den PATH legen oder oben den Pfad zu llama-server setzen")));
    m_hint = keep(hintRow());
    // An armed change in the model rows leads to a new reading of the section.
    connect(m_models, &LocalModelRows::armedChanged, this, &LlamaCppSettings::reread);
    refreshWhenShown(provider);
    reread();
}

QString LlamaCppSettings::binaryPlaceholder(const QString& found, const QString& home)
{
    return found.isEmpty() ? localized("nicht gefunden") : abbreviateHome(found, home);
}

// The setter is a plain function pointer, so what is stored for a field depends on its text alone
// and not on this section.
LocalTextField* LlamaCppSettings::field(const QString& placeholder, const QString& text,
                                        void (*store)(const QString&))
{
    auto* made = new LocalTextField(placeholder, text);
    storeWhenCommitted(made, m_debounce, provider, store);
    return made;
}

QList<QWidget*> LlamaCppSettings::currentRows()
{
    // The switch is listed even when llama.cpp is off, since it is the way to turn it on again.
    // The other rows are only left out, and as members they can be listed again later.
    QList<QWidget*> rows{m_switch};
    if (!LocalSettings::llamaEnabled())
        return rows;
    // Looked up for each listing, so a llama-server that has turned up since the last one is
    // shown.
    m_binary->setPlaceholder(binaryPlaceholder(access().llamaServerPath(), QDir::homePath()));
    rows << m_fieldRows << m_status << m_models->rows() << m_hint;
    return rows;
}

}  // namespace quenmar
