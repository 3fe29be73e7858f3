#include "settings/LocalPullRows.h"

#include "platform/Localized.h"
#include "settings/LocalListRow.h"
#include "settings/LocalModelsAccess.h"
#include "settings/PullProgressText.h"
#include "ui/ColorTheme.h"

#include <QBoxLayout>
#include <QPointer>
#include <QProgressBar>

#include <algorithm>

namespace quenmar {

namespace {

// A list row of two lines: the download's line above its bar.
class PullRow : public LocalListRow {
public:
    explicit PullRow(const LocalModels::Pull& pull) : LocalListRow(nullptr, true)
    {
        const ColorTheme& theme = ColorTheme::current();
        setObjectName(pull.id());
        outer()->setAlignment(Qt::AlignLeft);
        addText(pull.ref.name, theme.fg);
        addSpacer();
        if (pull.error)
            addText(*pull.error, theme.errorText, 12, Qt::ElideMiddle);
        else
            addText(pullProgressText(pull.progress.status, pull.progress.completed, pull.progress.total), theme.muted,
                    12, Qt::ElideMiddle);
    }

    void addBar(const PullProgress& progress)
    {
        auto* bar = new QProgressBar(this);
        bar->setTextVisible(false);
        bar->setMaximumHeight(6);
        QPalette palette = bar->palette();
        palette.setColor(QPalette::Highlight, ColorTheme::current().accent);
        bar->setPalette(palette);
        if (progress.total >= 1) {
            constexpr int steps = 1000;
            const double fraction = std::min(static_cast<double>(progress.completed) / progress.total, 1.0);
            bar->setRange(0, steps);
            bar->setValue(static_cast<int>(std::max(0.0, fraction) * steps));
        } else {
            bar->setRange(0, 0);
        }
        outer()->addWidget(bar);
    }
};

}  // namespace

QList<QWidget*> LocalPullRows::make(LocalModelsAccess& access)
{
    QList<QWidget*> rows;
    for (const LocalModels::Pull& pull : access.pulls()) {
        auto* row = new PullRow(pull);
        QPointer<LocalModelsAccess> owner(&access);
        row->addButton(pull.error ? localized("OK") : localized("Abbrechen"), [owner, ref = pull.ref] {
            if (owner)
                owner->cancelPull(ref);
        });
        if (!pull.error)
            row->addBar(pull.progress);
        rows << row;
    }
    return rows;
}

}  // namespace quenmar
