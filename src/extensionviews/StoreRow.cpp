/*
 * Builds one row of the catalogue list: link, stars and optional description on the left, spinner
 * and button on the right. The constructor ends with sync(), which shows either the spinner or the
 * button and sets the button's label from the model. A click only queues the installation. Nothing
 * here listens to the model, so the row changes only when sync() is called again.
 */
#include "extensionviews/StoreRow.h"

#include "extensionviews/ExtensionsModel.h"
#include "extensionviews/LinkText.h"
#include "platform/Localized.h"
#include "platform/Opener.h"
#include "ui/ColorTheme.h"
#include "ui/InstrumentKeyStyle.h"
#include "ui/KeyboardFocusRing.h"
#include "ui/MonoFont.h"
#include "ui/SmallSpinner.h"
#include "ui/VisibleSymbols.h"
#include "ui/ThemePalette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace quenmar {

StoreRow::StoreRow(ExtensionsModel& model, const RemoteExtension& remote, QWidget* parent)
    : QWidget(parent),
      m_model(model),
      m_remote(remote),
      m_button(new InstrumentKeyStyle(QString(), KeyRole::neutral, true, this)),
      m_spinner(new SmallSpinner(this))
{
    const ColorTheme theme = ColorTheme::current();
    const double scale = currentUIScale();
    auto* link = new LinkText(remote.id(), true, this);
    connect(link, &QAbstractButton::clicked, this, [this] { Opener::open(m_remote.htmlURL.toString()); });
    KeyboardFocusRing::attach(link);
    auto* stars = new QLabel(QStringLiteral("★ ") + QString::number(remote.stars), this);
    stars->setFont(monoFont(false, 12 * scale));
    setTextColor(stars, theme.muted);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    line->addWidget(link, 0, Qt::AlignVCenter);
    line->addWidget(stars, 0, Qt::AlignVCenter);
    line->addStretch(1);
    column->addLayout(line);
    if (!remote.description.isEmpty()) {
        // The text comes from the repository's owner. Without the plain format the label would
        // guess, and could render markup found in it.
        auto* description = new QLabel(visibleSymbols(remote.description), this);
        description->setTextFormat(Qt::PlainText);
        description->setWordWrap(true);
        description->setFont(monoFont(false, 12 * scale));
        setTextColor(description, theme.muted);
        column->addWidget(description);
    }

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addLayout(column, 1);
    row->addSpacing(12);
    const int side = int(std::lround(14 * scale));
    // At a scale of 1.25 this is 17.5, rounded to 18, which gives a spinner of 20 by 20.
    m_spinner->setFixedSize(side + 2, side + 2);
    row->addWidget(m_spinner, 0, Qt::AlignTop);
    row->addWidget(m_button, 0, Qt::AlignTop);
    m_button->setFocusPolicy(Qt::TabFocus);
    KeyboardFocusRing::attach(m_button);
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        QPointer<ExtensionsModel> model(&m_model);
        // Queued, so the installation starts from the event loop once the click has been handled.
        // It carries its own copy of the hit and does not need this row to exist by then.
        QMetaObject::invokeMethod(
            &m_model, [model, remote = m_remote] {
                if (model)
                    model->install(remote);
            },
            Qt::QueuedConnection);
    });
    sync();
}

void StoreRow::sync()
{
    // Keyed by "owner/repo", so two rows for the same repository show the same state.
    const bool busy = m_model.installing().contains(m_remote.id());
    m_spinner->setVisible(busy);
    m_button->setVisible(!busy);
    const QString label = m_model.isInstalled(m_remote) ? localized("Aktualisieren") : localized("Installieren");
    // The button was built without a text, so the first call always sets one; later calls skip the
    // new layout while the label stays the same.
    if (m_button->text() != label) {
        m_button->setText(label);
        m_button->updateGeometry();
    }
}

}  // namespace quenmar
