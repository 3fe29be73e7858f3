/*
 * Shows the store's downloads as two-line rows that are kept by the download's ID. Each call of
 * `rows` makes rows for new IDs only and passes the current state to `show`, which switches
 * between progress and error.
 */
#include "settings/LocalPullRows.h"

#include "platform/Localized.h"
#include "settings/LocalListRow.h"
#include "settings/LocalModelsAccess.h"
#include "settings/PullProgressText.h"
#include "settings/SettingsText.h"
#include "ui/ColorTheme.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>

#include <algorithm>

namespace quenmar {

namespace {

// A list row of two lines: the download's line above its bar.
class PullRow : public LocalListRow {
public:
    PullRow(LocalModelsAccess& access, const LocalModels::Pull& pull) : LocalListRow(nullptr, true)
    {
        setObjectName(pull.id());
        outer()->setAlignment(Qt::AlignLeft);
        addText(pull.ref.name, ColorTheme::current().fg);
        addSpacer();
        m_state = addText({}, ColorTheme::current().muted, 12, Qt::ElideMiddle);
        // The reference is copied, since `pull` belongs to one listing, and the guarded pointer
        // makes a click harmless once the store is gone. The same action serves both titles: "OK"
        // on a failed download also calls `cancelPull`.
        m_button = addButton({}, [owner = QPointer(&access), ref = pull.ref] {
            if (owner)
                owner->cancelPull(ref);
        });
        m_bar = new QProgressBar(this);
        m_bar->setTextVisible(false);
        m_bar->setMaximumHeight(6);
        QPalette palette = m_bar->palette();
        palette.setColor(QPalette::Highlight, ColorTheme::current().accent);
        m_bar->setPalette(palette);
        outer()->addWidget(m_bar);
        show(pull);
    }

    void show(const LocalModels::Pull& pull)
    {
        const ColorTheme& theme = ColorTheme::current();
        if (pull.error) {
            m_state->setText(*pull.error);
            // Styled on every update, because a kept row can change between error and progress.
            styleSettingsText(m_state, 12, theme.errorText);
        } else {
            m_state->setText(pullProgressText(pull.progress.status, pull.progress.completed, pull.progress.total));
            styleSettingsText(m_state, 12, theme.muted);
        }
        m_button->setText(pull.error ? localized("OK") : localized("Abbrechen"));
        m_bar->setVisible(!pull.error);
        showProgress(pull.progress);
    }

private:
    void showProgress(const PullProgress& progress)
    {
        // Without a known total the range 0 to 0 turns the bar into a busy indicator, and the
        // division below never meets a zero.
        if (progress.total < 1) {
            m_bar->setRange(0, 0);
            return;
        }
        constexpr int steps = 1000;
        // 300 of 1200 gives 0.25 and the value 250; 1300 of 1200 is capped at 1.0 and gives 1000.
        // A negative count ends at 0.
        const double fraction = std::min(static_cast<double>(progress.completed) / progress.total, 1.0);
        // Set each time, since an earlier report without a total may have left the busy range.
        m_bar->setRange(0, steps);
        m_bar->setValue(static_cast<int>(std::max(0.0, fraction) * steps));
    }

    QLabel* m_state;
    QAbstractButton* m_button;
    QProgressBar* m_bar;
};

}  // namespace

QList<QWidget*> LocalPullRows::rows()
{
    QList<QWidget*> rows;
    for (const LocalModels::Pull& pull : m_access.pulls()) {
        PullRow* row = m_kept.row<PullRow>(pull.id(), [&] { return new PullRow(m_access, pull); });
        // Needed for kept rows, whose factory does not run again.
        row->show(pull);
        rows << row;
    }
    m_kept.finish();
    return rows;
}

}  // namespace quenmar
