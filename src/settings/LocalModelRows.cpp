#include "settings/LocalModelRows.h"

#include "platform/Localized.h"
#include "settings/LocalListRow.h"
#include "settings/LocalModelsAccess.h"
#include "settings/PullProgressText.h"
#include "ui/ColorTheme.h"

#include <QHBoxLayout>
#include <QStringList>

namespace quenmar {

namespace {

QString details(const LocalModel& model)
{
    QStringList parts;
    if (model.size)
        parts << decimalFileSize(*model.size);
    parts << model.detail;
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" · "));
}

}  // namespace

LocalModelRows::LocalModelRows(LocalModelsAccess& access, LocalProviderKind provider, QObject* parent)
    : QObject(parent), m_access(access), m_provider(provider)
{
}

QList<QWidget*> LocalModelRows::make()
{
    const ColorTheme& theme = ColorTheme::current();
    const QList<LocalModel> models = m_access.models(m_provider);
    QList<QWidget*> rows;
    if (models.isEmpty() && m_access.providerStatus(m_provider).kind == LocalModels::Status::Kind::ready) {
        auto* row = new LocalListRow;
        row->addText(localized("Keine Modelle installiert"), theme.muted);
        row->line()->addStretch(1);
        rows << row;
    }
    for (const LocalModel& model : models) {
        auto* row = new LocalListRow;
        row->setObjectName(model.id());
        row->addText(model.name, theme.fg, 12, Qt::ElideMiddle);
        row->addSpacer();
        row->addText(details(model), theme.muted, 12, Qt::ElideRight);
        if (model.canRemove && !model.downloading) {
            const bool armed = m_armed == model.id();
            row->addButton(armed ? localized("Wirklich löschen") : localized("Löschen"),
                           [this, id = model.id()] { press(id); }, armed ? KeyRole::destructive : KeyRole::neutral);
        }
        rows << row;
    }
    if (const std::optional<QString> error = m_access.actionError()) {
        auto* row = new LocalListRow;
        row->addText(*error, theme.errorText, 11, Qt::ElideRight);
        rows << row;
    }
    return rows;
}

void LocalModelRows::press(const QString& id)
{
    if (m_armed != id) {
        m_armed = id;
        emit armedChanged();
        return;
    }
    m_armed.reset();
    for (const LocalModel& model : m_access.models(m_provider)) {
        if (model.id() == id) {
            emit armedChanged();
            m_access.remove(model);
            return;
        }
    }
    emit armedChanged();
}

}  // namespace quenmar
