/*
 * Shows one extension as a row: a coloured dot, name, version and switch, with a state line,
 * description and permissions below. The constructor builds the widgets and layout once, then
 * `sync` fills in what varies from the extension, the manager's state and the settings. Later
 * `sync` calls update the same widgets and add or remove the selection highlight. The switch acts
 * on the copy of the extension that `sync` stored last, while a left press elsewhere moves the
 * keyboard focus and then calls `onClick`.
 */
#include "extensionviews/ExtensionRow.h"

#include "extensions/ExtensionManager.h"
#include "extensionviews/ExtensionsModel.h"
#include "model/Settings.h"
#include "platform/Localized.h"
#include "ui/ColorCapsule.h"
#include "ui/ColorTheme.h"
#include "ui/KeyboardFocusRing.h"
#include "ui/MonoFont.h"
#include "ui/RowHighlight.h"
#include "ui/InstrumentSurfaceView.h"
#include "ui/ThemePalette.h"
#include "ui/ToggleSwitch.h"
#include "ui/VisibleSymbols.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace quenmar {

namespace {


// Plain text keeps markup in an extension's own strings from being rendered. Mouse events pass
// through the label, so a press on the text lands on the row.
QLabel* textLabel(bool wrap, bool bold, double size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    label->setFont(monoFont(bold, size * currentUIScale()));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

ExtensionRow::ExtensionRow(ExtensionsModel& model, const FoundExtension& extension, QWidget* parent)
    : QWidget(parent),
      m_model(model),
      m_extension(extension),
      m_dot(new ColorCapsule(this)),
      m_name(textLabel(false, true, 12, this)),
      m_version(textLabel(false, false, 12, this)),
      m_switch(new ToggleSwitch(this)),
      m_state(new ElidedLabel({}, this)),
      m_description(textLabel(true, false, 12, this)),
      m_permissions(textLabel(true, false, 11, this))
{
    const ColorTheme theme = ColorTheme::current();
    // A failure quotes paths and program output: it wraps anywhere, and
    // past three lines the whole text is in the tool tip.
    m_state->setMaxLines(3);
    m_state->setFont(monoFont(false, 12 * currentUIScale()));
    // The dot follows the interface scale, rounded to whole pixels: at 1.25 it is 10 wide.
    const int side = int(std::lround(8 * currentUIScale()));
    m_dot->setFixedSize(side, side);
    setTextColor(m_name, theme.fg);
    setTextColor(m_version, theme.muted);
    setTextColor(m_description, theme.fg);
    setTextColor(m_permissions, theme.muted);
    m_switch->setAccessibleName(extension.name);
    // Tab reaches the switch, but clicking it does not take the keyboard focus.
    m_switch->setFocusPolicy(Qt::TabFocus);
    KeyboardFocusRing::attach(m_switch);
    // `clicked` comes from user action and not from `setChecked`, so setting the switch here or in
    // `sync` cannot toggle the extension again.
    connect(m_switch, &QAbstractButton::clicked, this, [this] {
        m_model.toggle(m_extension);
        // The switch shows the enabled list, not the click: a confirmation
        // or a problem leaves it where it was.
        m_switch->setChecked(Settings::enabledExtensions().contains(m_extension.name));
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(10);
    const int nameHeight = m_name->sizeHint().height();
    auto* dotBox = new QVBoxLayout;
    // Centres the dot on the name line, however tall the column grows: a name 18 high and a dot 8
    // high give a top margin of 5. The dot needs its fixed size before this.
    dotBox->setContentsMargins(0, (nameHeight - m_dot->height()) / 2, 0, 0);
    dotBox->addWidget(m_dot);
    dotBox->addStretch(1);
    row->addLayout(dotBox);

    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    line->addWidget(m_name, 0, Qt::AlignBaseline);
    line->addWidget(m_version, 0, Qt::AlignBaseline);
    line->addStretch(1);
    line->addSpacing(12);
    line->addWidget(m_switch, 0, Qt::AlignVCenter);
    column->addLayout(line);
    column->addWidget(m_state);
    column->addWidget(m_description);
    column->addWidget(m_permissions);
    row->addLayout(column, 1);
    sync(extension, false);
}

// `problem` counts only while the extension is off, turning muted into error. A running extension
// keeps the idle colour even with a problem, and a state not tested here gets the error colour.
QColor ExtensionRow::dotColor(const ExtensionState& state, bool problem, const ColorTheme& theme)
{
    if (state.is<ExtensionState::Off>())
        return problem ? theme.error : theme.muted;
    if (state.is<ExtensionState::Starting>() || state.is<ExtensionState::Reloading>())
        return theme.waiting;
    if (state.is<ExtensionState::Running>())
        return theme.idle;
    return theme.error;
}

QColor ExtensionRow::currentDotColor() const { return m_dot->color(); }

void ExtensionRow::sync(const FoundExtension& extension, bool selected)
{
    // Stored first so that a later click toggles the current data.
    m_extension = extension;
    const ColorTheme theme = ColorTheme::current();
    const ExtensionState state = m_model.manager().state(extension.name);
    m_dot->setColor(dotColor(state, extension.problem.has_value(), theme));
    m_name->setText(extension.name);
    m_version->setText(extension.manifest ? extension.manifest->version : QString());
    m_switch->setChecked(Settings::enabledExtensions().contains(extension.name));
    m_switch->setEnabled(!extension.problem);

    const bool bad = extension.problem || state.is<ExtensionState::Failed>();
    // A problem takes precedence over the state's label, even while the extension runs.
    m_state->setText(extension.problem ? extension.problem->shown() : state.label());
    setTextColor(m_state, bad ? theme.errorText : theme.muted);

    const QString description = extension.manifest ? extension.manifest->description : QString();
    m_description->setText(visibleSymbols(description));
    m_description->setVisible(!description.isEmpty());
    const QStringList rights = extension.manifest ? extension.manifest->permissions : QStringList{};
    m_permissions->setText(localized("Rechte: %1").arg(rights.join(QStringLiteral(", "))));
    m_permissions->setVisible(!rights.isEmpty());

    // Rebuilt only when the selection changes, so repeated syncs keep the same highlight.
    if (selected != (m_highlight != nullptr)) {
        delete m_highlight;
        m_highlight = rowHighlight(selected, this);
        if (m_highlight) {
            // The highlight is outside the layout, so it needs its first geometry here and later
            // ones from `resizeEvent`. It is lowered to stay behind the texts, and shown
            // explicitly because a child added to a visible parent starts hidden.
            m_highlight->setGeometry(rect());
            m_highlight->lower();
            m_highlight->show();
        }
    }
}

void ExtensionRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_highlight)
        m_highlight->setGeometry(rect());
}

// Other buttons go to the base class, which ignores the press so that it can reach the parent.
// Without an overlay, focus is cleared only if it lies within this row's window. `onClick` may be
// unset, and runs after the focus has moved.
void ExtensionRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Ends any text editing, so the keys reach the list again: the overlay
    // itself takes the keyboard.
    if (QWidget* overlay = m_model.window())
        overlay->setFocus(Qt::MouseFocusReason);
    else if (QWidget* focus = QApplication::focusWidget(); focus && window()->isAncestorOf(focus))
        focus->clearFocus();
    if (onClick)
        onClick();
}

}  // namespace quenmar
