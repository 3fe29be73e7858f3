/*
 * Builds the Ollama section and decides which of its rows show. The constructor creates the fixed
 * rows once, and currentRows() then lists them in display order, adding the model, download and
 * search-hit rows as they stand at that moment. Typing in the search field starts a delayed search
 * through the access object. Choosing a hit only fills the download field; the download itself
 * starts with the button or Return, both of which end in pull().
 */
#include "settings/OllamaSettings.h"

#include "localmodels/LocalSettings.h"
#include "platform/Localized.h"
#include "settings/FieldCommit.h"
#include "settings/LocalListRow.h"
#include "settings/LocalModelRows.h"
#include "settings/LocalModelsAccess.h"
#include "settings/LocalPullRows.h"
#include "settings/LocalStatusRow.h"
#include "settings/LocalTextField.h"
#include "settings/SettingRow.h"
#include "settings/SettingsButtons.h"
#include "settings/SettingsMenuPicker.h"
#include "ui/ColorTheme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace quenmar {

namespace {

constexpr auto provider = LocalProviderKind::ollama;

// Blanks and tabs at both ends, not line breaks.
bool blank(const QString& text)
{
    // True for an empty string as well, so an empty name counts as blank and cannot be loaded.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

}  // namespace

OllamaSettings::OllamaSettings(LocalModelsAccess& access, QWidget* parent)
    : LocalSettingsSection(access, localized("Lokale Modelle: Ollama"), localized("gezeigt wird nur, was installiert ist"),
                           parent),
      m_debounce(access.clock(), &access), m_searchDebounce(access.clock(), &access),
      m_url(new LocalTextField(QString::fromLatin1(LocalSettings::defaultOllamaURL), LocalSettings::ollamaURL())),
      m_query(new LocalTextField(localized("z. B. qwen3"))),
      m_models(new LocalModelRows(access, provider, this)), m_pulls(access)
{
    // Switching goes through switchProvider() with the same debounce that delays the address
    // field, so both kinds of write share one timer object.
    const SettingsBinding<bool> enabled = flags().binding<bool>(&LocalSettings::ollamaEnabled, [this](bool on) {
        switchProvider(m_debounce, provider, [on] { setLocalOllamaEnabled(on); });
    });
    m_switch = keep(new SettingRow(localized("Ollama nutzen"), SettingsMenuPicker::onOff(enabled)));
    storeWhenCommitted(m_url, m_debounce, provider, &setLocalOllamaURL);
    m_urlRow = keep(new SettingRow(localized("Adresse des Ollama-Dienstes"), m_url));
    m_status = keep(new LocalStatusRow(
        access, provider, localized("Ollama starten (systemctl --user start ollama oder ollama serve), Quenmar bringt keinen eigenen Dienst mit")));
    // pullControl() also creates m_pullName and m_pullButton, which are null until this line has
    // run.
    m_pullRow = keep(new SettingRow(localized("Modell laden (Name aus der Bibliothek)"), pullControl()));
    connect(m_query, &LocalTextField::textChanged, this, [this](const QString& text) {
        // The text is captured by value, so the search uses what was typed when it was scheduled.
        // The QPointer turns the delayed call into nothing if the access object is gone by then.
        m_searchDebounce.schedule(0.5, [access = QPointer(&this->access()), text] {
            if (access)
                access->search(text);
        });
    });
    // Return searches at once.
    FieldCommit::flushing(m_query->edit(), m_searchDebounce);
    m_searchRow = keep(new SettingRow(
        localized("Auf %1 suchen (Webseite, keine offizielle Schnittstelle)").arg(access.searchHost()), m_query));
    connect(m_models, &LocalModelRows::armedChanged, this, &OllamaSettings::reread);
    refreshWhenShown(provider);
    // Comes last because the row members have no initial value: each must be assigned before
    // currentRows() may read it.
    reread();
}

QWidget* OllamaSettings::pullControl()
{
    auto* control = new QWidget;
    auto* line = new QHBoxLayout(control);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    m_pullName = new LocalTextField(localized("qwen3:0.6b"));
    m_pullButton = settingsKeyButton(localized("Laden"), [this] { pull(); });
    // Return loads the model as the button does.
    FieldCommit::attach(
        m_pullName->edit(), [this] { return !blank(m_pullName->text()); }, [this] { pull(); },
        FieldCommit::Leave::keep);
    m_pullButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The field starts empty without emitting textChanged, so the first state is set by hand;
    // later the connection below keeps it in step.
    m_pullButton->setEnabled(false);
    connect(m_pullName, &LocalTextField::textChanged, m_pullButton,
            [button = m_pullButton](const QString& text) { button->setEnabled(!blank(text)); });
    line->addWidget(m_pullName, 1);
    line->addWidget(m_pullButton, 0, Qt::AlignVCenter);
    return control;
}

void OllamaSettings::pull()
{
    access().pull(m_pullName->text());
    // Clearing the field emits textChanged, which disables the button again until a new name is
    // typed.
    m_pullName->setText({});
}

QList<QWidget*> OllamaSettings::currentRows()
{
    QList<QWidget*> rows{m_switch};
    // While Ollama is off only the switch remains, so that it can be turned on again. The kept hit
    // rows are not touched on this path.
    if (!LocalSettings::ollamaEnabled())
        return rows;
    rows << m_urlRow << m_status << m_models->rows() << m_pullRow << m_pulls.rows() << m_searchRow;
    for (const OllamaSearchHit& hit : access().searchHits().mid(0, shownHits)) {
        // A hit that stays the same keeps its row.
        const QString key = QStringList{hit.name, hit.summary, hit.tags.join(u' ')}.join(u'\n');
        // The key covers name, summary and the full tag list, so a change in a tag beyond the
        // shown ones also gives the hit a new key.
        rows << m_hitRows.row<QWidget>(key, [&] { return hitRow(hit); });
    }
    m_hitRows.finish();
    return rows;
}

QWidget* OllamaSettings::hitRow(const OllamaSearchHit& hit)
{
    const ColorTheme& theme = ColorTheme::current();
    auto* row = new LocalListRow;
    row->setObjectName(hit.name);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    row->line()->addLayout(texts);
    texts->addWidget(LocalListRow::text(hit.name, theme.fg));
    if (!hit.summary.isEmpty())
        texts->addWidget(LocalListRow::text(hit.summary, theme.muted, 10.5, Qt::ElideRight));
    row->addSpacer();
    // Held weakly, since the buttons keep this function and may be clicked only while the field
    // still exists. Setting the text also enables the download button through textChanged.
    auto choose = [field = QPointer(m_pullName)](const QString& text) {
        if (field)
            field->setText(text);
    };
    // One button for each of the first six tags: hit "qwen3" with tag "0.6b" puts "qwen3:0.6b"
    // into the field.
    for (const QString& tag : hit.tags.mid(0, shownTags)) {
        row->addButton(tag, [choose, full = hit.name + u':' + tag] { choose(full); })
            ->setToolTip(plainToolTip(localized("%1:%2 ins Feld „Modell laden“").arg(hit.name, tag)));
    }
    // Without tags the hit would have no button at all, so one offers the bare name.
    if (hit.tags.isEmpty())
        row->addButton(localized("wählen"), [choose, name = hit.name] { choose(name); });
    return row;
}

}  // namespace quenmar
