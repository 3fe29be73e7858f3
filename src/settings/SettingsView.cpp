#include "settings/SettingsView.h"

#include "model/Settings.h"
#include "platform/Localized.h"
#include "settings/FieldCommit.h"
#include "settings/SettingsBlock.h"
#include "settings/SettingsColumns.h"
#include "settings/SettingsModel.h"
#include "settings/SettingsSections.h"
#include "settings/SettingsText.h"
#include "ui/CapsLabel.h"
#include "ui/ColorTheme.h"
#include "ui/DialogFoot.h"
#include "ui/FilterBar.h"
#include "ui/FilterKeyHook.h"
#include "ui/ListFilter.h"
#include "ui/SeamLine.h"
#include "ui/ThemeNotifier.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace quenmar {

SettingsView::SettingsView(SettingsModel* model, QWidget* parent)
    : QWidget(parent), m_model(model), m_filter(new ListFilter(this))
{
    m_model->setParent(this);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    addHeader();

    m_filterBar = new FilterBar(m_filter, this);
    stack->addWidget(m_filterBar);
    auto* seam = new QVBoxLayout;
    seam->setContentsMargins(0, 12, 0, 0);
    seam->addWidget(new SeamLine(this));
    stack->addLayout(seam);

    m_columns = new SettingsColumns(this);
    buildPages();
    stack->addWidget(m_columns);
    stack->addSpacing(12);
    stack->addStretch(1);

    m_foot = new DialogFoot({}, this);
    stack->addWidget(m_foot);
    new FilterKeyHook(m_filter, this, [](QKeyEvent* event) { return commitOnReturn(*event); });
    connect(m_filter, &ListFilter::isOpenChanged, this, &SettingsView::updateFoot);
    // The rows coming back push the control a hit led to out of view.
    connect(m_filter, &ListFilter::isOpenChanged, this, [this] {
        if (!m_filter->isOpen())
            keepFocusInView();
    });
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, &SettingsView::restyle);
    restyle();
    updateFoot();
}

SettingsView::~SettingsView()
{
    FieldCommit::commitAll(this);
    m_model->stopRecording();
}

bool SettingsView::commitOnReturn(const QKeyEvent& event)
{
    const bool plain = (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!plain || (event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter))
        return false;
    // Return in a field acts on the field (stores, searches, loads), also
    // when nothing waits, and never closes the overlay under the text.
    FieldCommit* field = FieldCommit::of(QApplication::focusWidget());
    if (!field)
        return false;
    field->commit();
    return true;
}

void SettingsView::addHeader()
{
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 0);
    m_caption = new CapsLabel(localized("EINSTELLUNGEN"), false, false, this);
    header->addWidget(m_caption, 0, Qt::AlignVCenter);
    header->addStretch(1);
    m_version = settingsLabel(localized("Quenmar v%1").arg(Settings::appVersion()), this);
    header->addWidget(m_version, 0, Qt::AlignVCenter);
    static_cast<QVBoxLayout*>(layout())->addLayout(header);
}

void SettingsView::buildPages()
{
    const QList<QWidget*> old = m_columns->blocks();
    QList<QWidget*> widgets;
    for (SettingsBlock* block : SettingsSections::make(*m_model)) {
        block->setFilter(m_filter);
        connect(block, &SettingsBlock::hitsChanged, this, &SettingsView::countHits);
        widgets.append(block);
    }
    m_columns->setBlocks(widgets);
    qDeleteAll(old);
    countHits();
}

void SettingsView::changeEvent(QEvent* event)
{
    // Every widget hears of it; the pages are built again once.
    if (event->type() == QEvent::LanguageChange && !m_rebuildQueued) {
        m_rebuildQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_rebuildQueued = false;
            m_caption->setText(localized("EINSTELLUNGEN"));
            m_version->setText(localized("Quenmar v%1").arg(Settings::appVersion()));
            rebuildPages();
            updateFoot();
        });
    }
    QWidget::changeEvent(event);
}

// The control that had the keyboard in the old pages has its twin at the
// same place in the new ones; the keyboard goes there, so it stays in the
// overlay and "/" still searches.
void SettingsView::rebuildPages()
{
    FieldCommit::commitAll(this);
    const QList<SettingsBlock*> old = blocks();
    // The window's, also while another window is active.
    QWidget* focus = window()->focusWidget();
    qsizetype block = -1;
    qsizetype control = -1;
    for (qsizetype i = 0; i < old.size() && block < 0; ++i) {
        if (old[i]->isAncestorOf(focus)) {
            block = i;
            control = keyboardControls(old[i]).indexOf(focus);
        }
    }
    buildPages();
    chainAfterSearch();
    const QList<SettingsBlock*> built = blocks();
    QWidget* twin = block >= 0 && block < built.size() ? keyboardControls(built[block]).value(control) : nullptr;
    // The search's words are the old language's. Where they find nothing in
    // the new pages, or hide the very control that had the keyboard (the
    // language's picker, found by a word of the old language), the search
    // ends: the list is whole again and the keyboard stays where it was.
    if (m_filter->isActive() && (m_hits == 0 || (twin && !twin->isVisibleTo(this)))) {
        const bool inField = focus == m_filterBar->field();
        m_filter->close();
        if (inField)
            setFocus(Qt::OtherFocusReason);
    }
    if (block < 0)
        return;
    if (!twin || !twin->isVisibleTo(this))
        twin = m_filter->isOpen() ? static_cast<QWidget*>(m_filterBar->field()) : this;
    twin->setFocus(Qt::OtherFocusReason);
    keepFocusInView();
}

// Once the pages are laid out anew: the keyboard's control in view.
void SettingsView::keepFocusInView()
{
    QTimer::singleShot(0, this, [self = QPointer(this)] {
        if (!self)
            return;
        QWidget* focus = self->window()->focusWidget();
        if (!focus || !self->m_columns->isAncestorOf(focus))
            return;
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (QWidget* widget = self->parentWidget(); widget; widget = widget->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(widget)) {
                area->ensureWidgetVisible(focus);
                return;
            }
        }
    });
}

// Pages built anew join the window's focus chain at its end, behind the
// footer's "Fertig": Tab and the search's Return would reach it before any
// page. Their controls go back between the search field and the footer.
void SettingsView::chainAfterSearch()
{
    QWidget* previous = m_filterBar->field();
    for (SettingsBlock* block : blocks()) {
        for (QWidget* control : keyboardControls(block)) {
            QWidget::setTabOrder(previous, control);
            previous = control;
        }
    }
}

QList<QWidget*> SettingsView::keyboardControls(const QWidget* block)
{
    QList<QWidget*> controls = block->findChildren<QWidget*>();
    controls.removeIf([](const QWidget* widget) { return !(widget->focusPolicy() & Qt::TabFocus); });
    return controls;
}

QList<SettingsBlock*> SettingsView::blocks() const
{
    QList<SettingsBlock*> found;
    for (QWidget* block : m_columns->blocks())
        found.append(static_cast<SettingsBlock*>(block));
    return found;
}

QString SettingsView::hint() const
{
    if (m_filter->isOpen())
        return localized("⏎ zum ersten Treffer · Esc beendet die Suche");
    return localized("Änderungen gelten sofort · / sucht · Esc schließt");
}

QSize SettingsView::sizeHint() const
{
    const QSize stacked = QWidget::sizeHint();
    return {static_cast<int>(std::round(idealWidth * currentUIScale())), stacked.height()};
}

void SettingsView::hideEvent(QHideEvent* event)
{
    FieldCommit::commitAll(this);
    // The overlay closes over a window that stays: what was typed last takes
    // effect before the model goes with the overlay. A window going away
    // takes its settings along as stored.
    if (window()->isVisible())
        m_model->runDueSteps();
    m_model->stopRecording();
    QWidget::hideEvent(event);
}

void SettingsView::countHits()
{
    int sum = 0;
    for (const SettingsBlock* block : blocks())
        sum += block->hits();
    m_hits = sum;
    m_filterBar->setHits(sum);
}

void SettingsView::updateFoot()
{
    QPointer<SettingsModel> model(m_model);
    m_foot->setData({hint(), localized("Fertig"), [model] {
                         if (!model)
                             return;
                         model->stopRecording();
                         if (model->onClose)
                             model->onClose();
                     }});
}

void SettingsView::restyle()
{
    styleSettingsText(m_version, 11, ColorTheme::current().muted);
}

}  // namespace quenmar
