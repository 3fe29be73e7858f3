/*
 * Lists a provider's models as rows that are kept by key, and handles the two clicks that delete
 * one. Each call of `rows` reads the store, asks `m_kept` for a row per key, making only those it
 * lacks, updates them and ends the round with `finish`. A click goes through `press`, which
 * changes `m_armed` and emits `armedChanged`; the new look appears when the rows are listed again.
 */
#include "settings/LocalModelRows.h"

#include "platform/Localized.h"
#include "settings/LocalListRow.h"
#include "settings/LocalModelsAccess.h"
#include "settings/PullProgressText.h"
#include "ui/ColorTheme.h"
#include "ui/InstrumentKeyStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>

namespace quenmar {

namespace {

QString details(const LocalModel& model)
{
    QStringList parts;
    if (model.size)
        parts << decimalFileSize(*model.size);
    parts << model.detail;
    // Empty parts go, so no separator stands alone; a model with neither size nor detail gives an
    // empty text.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" · "));
}

// A row of one text: the empty list's note or the last failed action.
class NoteRow : public LocalListRow {
public:
    NoteRow(const QString& text, const QColor& color, double size, Qt::TextElideMode elide)
        : m_label(addText(text, color, size, elide))
    {
        line()->addStretch(1);
    }
    QLabel* label() const { return m_label; }

private:
    QLabel* m_label;
};

// One installed model: its name, size and detail, and the delete key where
// the provider allows one.
class ModelRow : public LocalListRow {
public:
    // The press action is kept as a member because `show` may have to make the delete key more
    // than once.
    ModelRow(const LocalModel& model, std::function<void()> press) : m_press(std::move(press))
    {
        const ColorTheme& theme = ColorTheme::current();
        setObjectName(model.id());
        addText(model.name, theme.fg, 12, Qt::ElideMiddle);
        addSpacer();
        m_details = addText({}, theme.muted, 12, Qt::ElideRight);
    }

    void show(const LocalModel& model, bool armed)
    {
        m_details->setText(details(model));
        // A model that is still downloading loses its delete key until a later listing finds it
        // complete.
        const bool removable = model.canRemove && !model.downloading;
        if (removable && !m_delete)
            m_delete = static_cast<InstrumentKeyStyle*>(addButton({}, m_press));
        if (!removable && m_delete) {
            // Resetting the pointer lets a later `show` make the key again.
            delete m_delete;
            m_delete = nullptr;
        }
        if (!m_delete)
            return;
        m_delete->setText(armed ? localized("Wirklich löschen") : localized("Löschen"));
        m_delete->setRole(armed ? KeyRole::destructive : KeyRole::neutral);
    }

private:
    std::function<void()> m_press;
    QLabel* m_details;
    InstrumentKeyStyle* m_delete = nullptr;
};

}  // namespace

LocalModelRows::LocalModelRows(LocalModelsAccess& access, LocalProviderKind provider, QObject* parent)
    : QObject(parent), m_access(access), m_provider(provider)
{
}

QList<QWidget*> LocalModelRows::rows()
{
    const ColorTheme& theme = ColorTheme::current();
    const QList<LocalModel> models = m_access.models(m_provider);
    QList<QWidget*> rows;
    // An empty list gets its note only when the provider is ready; in any other state it says
    // nothing about what is installed.
    if (models.isEmpty() && m_access.providerStatus(m_provider).kind == LocalModels::Status::Kind::ready) {
        rows << m_kept.row<NoteRow>(QStringLiteral("·empty"), [&] {
            return new NoteRow(localized("Keine Modelle installiert"), theme.muted, 12, Qt::ElideNone);
        });
    }
    for (const LocalModel& model : models) {
        ModelRow* row = m_kept.row<ModelRow>(model.id(), [&] {
            // Captures the ID rather than the model, since the row outlives this listing and
            // `press` looks the model up afresh.
            return new ModelRow(model, [this, id = model.id()] { press(id); });
        });
        row->show(model, m_armed == model.id());
        rows << row;
    }
    if (const std::optional<QString> error = m_access.actionError()) {
        NoteRow* row = m_kept.row<NoteRow>(QStringLiteral("·error"),
                                           [&] { return new NoteRow({}, theme.errorText, 11, Qt::ElideRight); });
        // Set outside the factory, because a kept row would otherwise go on showing the previous
        // error.
        row->label()->setText(*error);
        rows << row;
    }
    m_kept.finish();
    return rows;
}

// The first click arms the model, the second on the same one removes it. A click on another model
// moves the arming there, so at most one key waits at a time.
void LocalModelRows::press(const QString& id)
{
    if (m_armed != id) {
        m_armed = id;
        emit armedChanged();
        return;
    }
    // Disarmed before the signal and the removal, so a listing caused by either shows the key in
    // its normal state.
    m_armed.reset();
    for (const LocalModel& model : m_access.models(m_provider)) {
        if (model.id() == id) {
            emit armedChanged();
            m_access.remove(model);
            return;
        }
    }
    // The model has vanished from the store since the first click, so there is nothing to remove
    // and only the key's look changes.
    emit armedChanged();
}

}  // namespace quenmar
