/*
 * Shows the stored value as a closed control and opens a menu to change it. Neither the value nor
 * the options are kept: checkedEntry(), entryLabels() and choose() ask the binding or the options
 * function afresh, and a menu entry is known only by its index. A triggered action leads to
 * choose(), which writes through the binding and then has refresh() read the text back. After a
 * change made elsewhere, refresh() has to be called for the closed control to follow.
 */
#include "settings/SettingsMenuPicker.h"

#include "settings/SettingsText.h"
#include "ui/ColorTheme.h"
#include "ui/ElidedLabel.h"
#include "ui/Icons.h"
#include "ui/InstrumentWell.h"
#include "ui/KeyboardFocusRing.h"
#include "platform/Localized.h"
#include "ui/ThemeNotifier.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace quenmar {

namespace {

// Draws its mark at the hinted size in the middle of whatever area it gets, so extra height does
// not stretch it. Colour and scale are read while painting.
class Chevron : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override
    {
        // At scale 1 the hint is 9 by 11, at 1.25 it is 11 by 13.
        const int side = static_cast<int>(std::round(9 * currentUIScale()));
        return {side, side + 2};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QSize hint = sizeHint();
        const QRectF box((width() - hint.width()) / 2.0, (height() - hint.height()) / 2.0, hint.width(), hint.height());
        drawUpDownChevron(painter, ColorTheme::current().muted, box);
    }
};

}  // namespace

SettingsMenuPicker::SettingsMenuPicker(SettingsBinding<QVariant> selection, std::function<Options()> options,
                                       QWidget* parent)
    : QWidget(parent), m_selection(std::move(selection)), m_options(std::move(options))
{
    auto* content = new QWidget;
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    // Ends in "…" at the control's width; the chevron keeps its place at the edge.
    m_label = new ElidedLabel({}, content);
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(m_label, 1);
    line->addSpacing(4);
    m_chevron = new Chevron(content);
    line->addWidget(m_chevron, 0);
    // Content and well both let the mouse through, so a click on the text or the chevron lands in
    // this widget's mousePressEvent().
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* well = new InstrumentWell(content, false, this);
    well->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* fill = new QHBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(well);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    KeyboardFocusRing::attach(this);
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, &SettingsMenuPicker::restyle);
    restyle();
    refresh();
}

SettingsMenuPicker* SettingsMenuPicker::onOff(SettingsBinding<bool> isOn)
{
    return make<bool>(std::move(isOn), [] {
        return QList<std::pair<bool, QString>>{{true, localized("an")}, {false, localized("aus")}};
    });
}

// The first option wins when two hold equal values. Without a match no entry gets the check mark.
std::optional<qsizetype> SettingsMenuPicker::checkedEntry() const
{
    const QVariant value = m_selection.get();
    const Options options = m_options();
    for (qsizetype i = 0; i < options.size(); ++i) {
        if (options[i].first == value)
            return i;
    }
    return std::nullopt;
}

// The index comes from one call of the options function and is used on the list of a second, so
// both calls must return the same order.
QString SettingsMenuPicker::currentLabel() const
{
    const auto entry = checkedEntry();
    return entry ? m_options()[*entry].second : QStringLiteral("\u2013");
}

QStringList SettingsMenuPicker::entryLabels() const
{
    QStringList labels;
    for (const auto& option : m_options())
        labels.append(option.second);
    return labels;
}

// An index outside the list is ignored; with two options, -1 and 2 write nothing. The label is
// then read back from the binding, not taken from the chosen option.
void SettingsMenuPicker::choose(qsizetype entry)
{
    const Options options = m_options();
    if (entry < 0 || entry >= options.size())
        return;
    m_selection.set(options[entry].first);
    refresh();
}

// The actions carry indexes, and choose() looks the value up again when one is triggered. The
// group lets only one check mark stand. The picker is the menu's parent, so a menu nobody deletes
// goes with the picker.
QMenu* SettingsMenuPicker::buildMenu()
{
    auto* menu = new QMenu(this);
    auto* group = new QActionGroup(menu);
    const std::optional<qsizetype> checked = checkedEntry();
    const QStringList labels = entryLabels();
    for (qsizetype i = 0; i < labels.size(); ++i) {
        QAction* action = menu->addAction(labels[i]);
        action->setCheckable(true);
        action->setChecked(checked == i);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, i] { choose(i); });
    }
    return menu;
}

void SettingsMenuPicker::openMenu()
{
    QMenu* menu = buildMenu();
    // popup() returns at once instead of waiting for a choice, so the menu cannot be deleted at
    // the end of this method.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setMinimumWidth(width());
    menu->popup(mapToGlobal(QPoint(0, height())));
    // The stored value is highlighted, so the arrows move on from it.
    if (const std::optional<qsizetype> checked = checkedEntry())
        menu->setActiveAction(menu->actions().value(*checked));
}

void SettingsMenuPicker::refresh()
{
    m_label->setText(currentLabel());
}

void SettingsMenuPicker::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        openMenu();
        return;
    }
    // The base class ignores the press, which passes other buttons on to the parent.
    QWidget::mousePressEvent(event);
}

void SettingsMenuPicker::keyPressEvent(QKeyEvent* event)
{
    // With a modifier held, Space and Down go to the base class like any other key.
    if (event->modifiers() == Qt::NoModifier && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Down)) {
        openMenu();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsMenuPicker::restyle()
{
    styleSettingsText(m_label, 12, ColorTheme::current().fg);
    // The chevron's hint follows the scale, so the layout must ask for it again; update() alone
    // would repaint it in the old space.
    m_chevron->updateGeometry();
    m_chevron->update();
}

}  // namespace quenmar
