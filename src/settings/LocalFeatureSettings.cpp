/*
 * Builds each feature's rows once in the constructor, a switch, a model menu and a few extras, and
 * afterwards only decides which of them are listed. The switches and menus read and write the
 * stored settings through the section's flags, so a write bumps the counter, which leads to
 * `reread` and from there to `currentRows`. The menu entries come from `modelOptions`, which joins
 * the store's available models with Pi's default and the stored choice. Pi's default arrives later
 * from a file and causes one more `reread` if it differs from what is known.
 */
#include "settings/LocalFeatureSettings.h"

#include "localmodels/LocalSettings.h"
#include "platform/Localized.h"
#include "platform/MainThreadContinuation.h"
#include "sessions/PiLaunch.h"
#include "settings/LocalListRow.h"
#include "settings/LocalModelsAccess.h"
#include "settings/SettingRow.h"
#include "settings/SettingsButtons.h"
#include "settings/SettingsMenuPicker.h"

#include <QAbstractButton>
#include <QDir>
#include <QHBoxLayout>
#include <QPointer>

namespace quenmar {

LocalFeatureSettings::LocalFeatureSettings(LocalModelsAccess& access, QWidget* parent)
    : LocalSettingsSection(access, localized("Modelle für Funktionen"),
                           localized("je Funktion an/aus und Modell aus den vorhandenen"), parent)
{
    for (LocalFeature feature : LocalFeature::all) {
        QList<QWidget*>& rows = m_rows[feature.value()];
        auto* onOff = keep(new SettingRow(
            feature.title(), SettingsMenuPicker::onOff(flags().binding<bool>(
                                 [feature] { return feature.isEnabled(); },
                                 [feature](bool on) { feature.setEnabled(on); }))));
        onOff->setToolTip(plainToolTip(feature.detail()));
        auto* picker = SettingsMenuPicker::make<QString>(
            flags().binding<QString>([feature] { return feature.modelID(); },
                                     [feature](QString id) {
                                         feature.setModelID(id);
                                         // Choosing a model also switches the feature on. The
                                         // empty ID of the "no model" entry leaves the switch as
                                         // it is.
                                         if (!id.isEmpty())
                                             feature.setEnabled(true);
                                     }),
            [self = QPointer(this), feature] { return self ? self->modelOptions(feature) : Options{}; });
        m_pickers.insert(feature.value(), picker);
        rows << onOff << keep(new SettingRow(localized("Modell"), picker));
        if (feature == LocalFeature::quickStart) {
            rows << keep(new SettingRow(localized("Projektverweis aus dem ersten Prompt entfernen, wenn sicher"),
                                        SettingsMenuPicker::onOff(flags().binding<bool>(
                                            &LocalSettings::quickStartStripReference, &setQuickStartStripReference))));
        }
        // `currentRows` can hide only the row held in `m_recommendedRow`, which the last feature
        // with a recommendation sets.
        if (feature.recommendedModel())
            rows << recommendedRowFor(feature);
    }
    // The base class cannot do this in its own constructor, because `currentRows` is pure virtual
    // there; by now the rows exist.
    reread();
    readPisDefault();
}

// Pi's settings are the user's file, on whatever mount it lies: the menu
// names Pi's default model once the file has been read.
void LocalFeatureSettings::readPisDefault()
{
    auto read = PiLaunch::readPiSettingsLater(QDir::homePath());
    // Without a pending read the menu keeps the plain label "Standard von Pi".
    if (!read)
        return;
    read->then(mainThreadContext(), whileAlive(this, [this](const std::optional<QString>& pisDefault) {
                   // The field starts out empty, so a file that names no default causes no second
                   // listing.
                   if (pisDefault == m_pisDefault)
                       return;
                   m_pisDefault = pisDefault;
                   reread();
               }));
}

SettingRow* LocalFeatureSettings::recommendedRowFor(LocalFeature feature)
{
    // Dereferenced unchecked: call this only for a feature that has a recommended model, as the
    // constructor does.
    const LocalModelRef model = *feature.recommendedModel();
    auto* control = new QWidget;
    auto* line = new QHBoxLayout(control);
    line->setContentsMargins(0, 0, 0, 0);
    QAbstractButton* button =
        settingsKeyButton(localized("%1 laden und einschalten").arg(model.name), [this, feature, model] {
            // These writes bypass `flags().binding`, so they bump no counter, and the switch and
            // menu follow only with a `reread`. The choice is stored before the download starts;
            // until the model is available, `modelOptions` lists it as "nicht vorhanden".
            feature.setModelID(model.id());
            feature.setEnabled(true);
            access().pull(model.name);
            // The store's downloads change and redraw the section; a store
            // that does not download must not leave the offer standing.
            reread();
        });
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    line->addWidget(button);
    line->addStretch(1);
    m_recommendedRow = keep(new SettingRow(localized("Empfohlenes Modell"), control));
    return m_recommendedRow;
}

LocalFeatureSettings::Options LocalFeatureSettings::modelOptions(LocalFeature feature) const
{
    Options options{{QString(), feature.noModelLabel()}};
    if (feature == LocalFeature::piSession) {
        QString label = localized("Standard von Pi");
        // With a default named "abc" the entry reads "Standard von Pi (abc)".
        if (m_pisDefault)
            label += QStringLiteral(" (") + *m_pisDefault + u')';
        options.append({QStringLiteral("pi"), label});
    }
    for (const LocalModel& model : access().availableModels())
        options.append({model.id(), model.ref().label()});
    // A stored model that is deleted, still loading or of a provider switched off is missing from
    // the entries above. It is appended so that the menu can still show the current choice; an ID
    // that does not parse adds nothing.
    if (const std::optional<LocalModelRef> stored = LocalModelRef::parse(feature.modelID())) {
        const bool listed = std::any_of(options.begin(), options.end(),
                                        [id = stored->id()](const auto& option) { return option.first == id; });
        if (!listed)
            options.append({stored->id(), localized("%1 (nicht vorhanden)").arg(stored->label())});
    }
    return options;
}

// Empty if the feature has no recommended model, if that model is available, or if the store lists
// a download of it. A failed download still in that list counts too, so the offer returns only
// once its entry is gone.
std::optional<LocalModelRef> LocalFeatureSettings::recommendation(LocalFeature feature) const
{
    const std::optional<LocalModelRef> model = feature.recommendedModel();
    if (!model)
        return std::nullopt;
    const QList<LocalModel> available = access().availableModels();
    if (std::any_of(available.begin(), available.end(), [&](const LocalModel& m) { return m.ref() == *model; }))
        return std::nullopt;
    const QList<LocalModels::Pull> pulls = access().pulls();
    if (std::any_of(pulls.begin(), pulls.end(), [&](const LocalModels::Pull& p) { return p.ref == *model; }))
        return std::nullopt;
    return model;
}

QList<QWidget*> LocalFeatureSettings::currentRows()
{
    QList<QWidget*> rows;
    for (LocalFeature feature : LocalFeature::all) {
        for (QWidget* row : m_rows.value(feature.value())) {
            // Every other row passes at once; `recommendation` is asked only for the offer's row.
            if (row != m_recommendedRow || recommendation(feature))
                rows << row;
        }
    }
    return rows;
}

}  // namespace quenmar
