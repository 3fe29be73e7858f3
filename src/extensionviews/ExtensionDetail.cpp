/*
 * Builds the pane of one extension once and afterwards only refreshes it. The constructor lays out
 * the header keys and one row per setting, then calls sync, which pulls stored values, secret
 * states and log lines from the model into the existing widgets. Edits travel the other way: a
 * control calls write, which queues a save on the model, and the stored result comes back with a
 * later sync. m_rows ties a setting's key to its widgets and is the shared map between building,
 * lookup and refreshing.
 */
#include "extensionviews/ExtensionDetail.h"

#include "extensions/ExtensionManager.h"
#include "extensionviews/ChoiceMenu.h"
#include "extensionviews/ExtensionsModel.h"
#include "extensionviews/SettingField.h"
#include "platform/Localized.h"
#include "ui/CapsLabel.h"
#include "ui/ColorTheme.h"
#include "ui/ElidedLabel.h"
#include "ui/InstrumentKeyStyle.h"
#include "ui/InstrumentSurfaceView.h"
#include "ui/InstrumentWell.h"
#include "ui/KeyboardFocusRing.h"
#include "ui/MonoFont.h"
#include "ui/SeamLine.h"
#include "ui/SheetField.h"
#include "ui/ThemePalette.h"
#include "ui/ToggleSwitch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace quenmar {

namespace {

// The settings form's background: the row surface of the drawing kit.
class FormSurface : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        InstrumentSurfaceView::paintPart(painter, InstrumentSurfaceView::Part::row(false, false), rect());
    }
};

// Plain text is set explicitly because QLabel would otherwise guess, and text that looks like
// markup would be rendered as such.
QLabel* oneLine(const QString& text, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(monoFont(false, 12 * currentUIScale()));
    setTextColor(label, color);
    return label;
}

}  // namespace

ExtensionDetail::ExtensionDetail(ExtensionsModel& model, FoundExtension extension, QWidget* parent)
    : QWidget(parent), m_model(model), m_extension(std::move(extension))
{
    setFont(monoFont(false, 12 * currentUIScale()));
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 12);
    m_stack->setSpacing(0);
    buildHeader(*m_stack);
    buildForm();
    // Comes last because sync uses the header keys and the rows without checking that they have
    // been built.
    sync(m_extension);
}

void ExtensionDetail::buildHeader(QVBoxLayout& stack)
{
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 8);
    header->setSpacing(16);
    header->addWidget(new CapsLabel(m_extension.name.toUpper(), true, true, this), 0, Qt::AlignVCenter);
    header->addStretch(1);
    m_reload = new InstrumentKeyStyle(localized("Neu laden  R"), KeyRole::neutral, true, this);
    m_folder = new InstrumentKeyStyle(localized("Ordner öffnen"), KeyRole::neutral, true, this);
    m_logButton = new InstrumentKeyStyle(localized("Log  L"), KeyRole::neutral, true, this);
    for (InstrumentKeyStyle* button : {m_reload, m_folder, m_logButton}) {
        button->setFocusPolicy(Qt::TabFocus);
        KeyboardFocusRing::attach(button);
        header->addWidget(button, 0, Qt::AlignVCenter);
    }
    // The three handlers read m_extension when clicked, not when connected, so they act on the
    // extension given to the latest sync.
    connect(m_reload, &QAbstractButton::clicked, this, [this] { m_model.reload(m_extension); });
    connect(m_folder, &QAbstractButton::clicked, this, [this] { m_model.showFolder(m_extension.dir); });
    connect(m_logButton, &QAbstractButton::clicked, this, [this] { m_model.setShowLog(!m_model.showLog()); });
    stack.addLayout(header);
}

// Runs once, from the constructor, so the rows follow the manifest held at that time; sync changes
// values but adds or removes no row. Without a manifest or settings m_form stays null and m_rows
// empty.
void ExtensionDetail::buildForm()
{
    if (!m_extension.manifest || m_extension.manifest->settings.empty())
        return;
    const double scale = currentUIScale();
    auto* outer = new QHBoxLayout;
    outer->setContentsMargins(16, 0, 16, 0);
    m_form = new FormSurface(this);
    auto* rows = new QVBoxLayout(m_form);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    bool first = true;
    for (const ExtensionManifest::Setting& setting : m_extension.manifest->settings) {
        // When a manifest repeats a key, its first setting wins. A second row would overwrite the
        // entry in m_rows, and the first control would no longer be refreshed.
        if (m_rows.contains(setting.key))
            continue;
        if (!first)
            rows->addWidget(new SeamLine(m_form));
        first = false;
        auto* line = new QHBoxLayout;
        line->setContentsMargins(10, 5, 10, 5);
        line->setSpacing(12);
        // As a settings row's title: it gives way to the control, wraps onto
        // a second line and then ends in "…".
        auto* label = new ElidedLabel(setting.label, m_form);
        label->setMaxLines(2);
        label->setFont(monoFont(false, 12 * scale));
        setTextColor(label, ColorTheme::current().fg);
        // Ignored makes the layout disregard the label's preferred width, so a long title cannot
        // push the control column out of the form.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(label, 1, Qt::AlignVCenter);
        // The reference stays good while makeControl fills in the rest, since std::map does not
        // move its entries.
        Row& row = m_rows[setting.key];
        row.kind = setting.kind();
        QWidget* control = makeControl(setting, row);
        auto* frame = new QWidget(m_form);
        // One fixed width lines up the controls of all rows: 300 at scale 1, 375 at scale 1.25.
        frame->setFixedWidth(int(std::lround(300 * scale)));
        auto* inFrame = new QHBoxLayout(frame);
        inFrame->setContentsMargins(0, 0, 0, 0);
        inFrame->setSpacing(8);
        if (row.secretState)
            inFrame->addWidget(row.secretState, 0, Qt::AlignVCenter);
        // A switch keeps its natural size at the left, with the stretch after it taking the rest
        // of the frame; other controls fill the frame.
        inFrame->addWidget(control, row.kind == ExtensionManifest::Setting::Kind::boolean ? 0 : 1, Qt::AlignVCenter);
        if (row.kind == ExtensionManifest::Setting::Kind::boolean)
            inFrame->addStretch(1);
        line->addWidget(frame, 0, Qt::AlignVCenter);
        rows->addLayout(line);
    }
    outer->addWidget(m_form);
    m_stack->addLayout(outer);
}

// Creates the widget for a setting's kind, connects it to write and stores it in the row. The
// handlers hold their own copy of the key, as the setting belongs to a manifest that sync may
// replace.
QWidget* ExtensionDetail::makeControl(const ExtensionManifest::Setting& setting, Row& row)
{
    const QString key = setting.key;
    using Kind = ExtensionManifest::Setting::Kind;
    switch (setting.kind()) {
    case Kind::boolean: {
        auto* toggle = new ToggleSwitch(m_form);
        toggle->setAccessibleName(setting.label);
        toggle->setFocusPolicy(Qt::TabFocus);
        KeyboardFocusRing::attach(toggle);
        // clicked is emitted for the user's action but not by setChecked, so syncValues can set
        // the switch without writing the value back.
        connect(toggle, &QAbstractButton::clicked, this, [this, key](bool on) { write(key, on); });
        row.control = toggle;
        break;
    }
    case Kind::choice: {
        auto* menu = new ChoiceMenu(setting.options.value_or(std::vector<ExtensionManifest::Option>{}),
                                    [this, key](const QString& value) { write(key, value); }, m_form);
        KeyboardFocusRing::attach(menu);
        row.control = menu;
        break;
    }
    case Kind::secret:
        // Starts empty; syncValues fills in whether the secret is set. The case then falls through
        // to share the text field, which is told by its second argument that it holds a secret.
        row.secretState = oneLine({}, ColorTheme::current().muted, m_form);
        [[fallthrough]];
    case Kind::number:
    case Kind::text: {
        auto* field = new SettingField(m_model, setting.kind() == Kind::secret,
                                       [this, key](const QString& text) { write(key, text); }, m_form);
        field->setAccessibleName(setting.label);
        // The row keeps the well around the field, because that is what the layout needs;
        // control() unwraps it to reach the field itself.
        row.control = wellShowingFocus(field, m_form);
        break;
    }
    }
    return row.control;
}

QWidget* ExtensionDetail::control(const QString& key) const
{
    const auto it = m_rows.find(key);
    if (it == m_rows.end())
        return nullptr;
    if (auto* well = qobject_cast<InstrumentWell*>(it->second.control))
        return well->content();
    return it->second.control;
}

QLabel* ExtensionDetail::secretState(const QString& key) const
{
    const auto it = m_rows.find(key);
    return it == m_rows.end() ? nullptr : it->second.secretState;
}

// Drops the edit when the model has no window. Otherwise the save runs from the event loop, after
// the control's signal handler has returned. The queued call holds copies of the extension, key
// and value and does not touch this pane, so it still works if the pane is deleted first.
void ExtensionDetail::write(const QString& key, const JSONValue& value)
{
    if (!m_model.window())
        return;
    QPointer<ExtensionsModel> model(&m_model);
    QMetaObject::invokeMethod(
        &m_model, [model, extension = m_extension, key, value] {
            if (model)
                model->saveSetting(extension, key, value);
        },
        Qt::QueuedConnection);
}

// A stored string is shown exactly as it stands, and a missing value or one of another type gives
// an empty field. Numbers that intValue() accepts are printed without a fraction; the others get
// the shortest form that reads back as the same double, so 0.1 shows as "0.1".
QString ExtensionDetail::numberText(const std::optional<JSONValue>& value)
{
    if (!value)
        return {};
    if (const QString* text = value->string())
        return *text;
    const double* number = value->number();
    if (!number)
        return {};
    if (const std::optional<std::int64_t> whole = value->intValue())
        return QString::number(*whole);
    return QString::number(*number, 'g', QLocale::FloatingPointShortest);
}

std::optional<JSONValue> ExtensionDetail::storedValue(const QString& key) const
{
    const auto it = m_model.stored().find(key);
    return it == m_model.stored().end() ? std::nullopt : std::optional<JSONValue>(it->second);
}

bool ExtensionDetail::mayReload() const { return m_model.mayReload(m_extension); }

void ExtensionDetail::sync(const FoundExtension& extension)
{
    // Assigned first: mayReload and syncLog below read m_extension.
    m_extension = extension;
    m_reload->setEnabled(mayReload());
    m_logButton->setText(m_model.showLog() ? localized("Log ausblenden  L") : localized("Log  L"));
    // The two captions differ in length, so the layout has to ask for the key's size again.
    m_logButton->updateGeometry();
    syncValues();
    syncLog();
}

// Picks the setter by the widget's actual class. A stored value of the wrong type counts as not
// stored: a switch goes off, a menu shows its dash and a text field is given an empty text.
void ExtensionDetail::syncValues()
{
    for (const auto& [key, row] : m_rows) {
        const std::optional<JSONValue> value = storedValue(key);
        QWidget* shown = control(key);
        if (auto* toggle = qobject_cast<ToggleSwitch*>(shown)) {
            const bool* on = value ? value->boolean() : nullptr;
            toggle->setChecked(on && *on);
        } else if (auto* menu = qobject_cast<ChoiceMenu*>(shown)) {
            const QString* text = value ? value->string() : nullptr;
            menu->setSelected(text ? std::optional<QString>(*text) : std::nullopt);
        } else if (auto* field = qobject_cast<SettingField*>(shown)) {
            // For a secret only the state label is refreshed; the field itself is given no stored
            // value.
            if (row.secretState) {
                row.secretState->setText(m_model.secretsSet().contains(key) ? localized("gesetzt")
                                                                            : localized("nicht gesetzt"));
            } else if (row.kind == ExtensionManifest::Setting::Kind::number) {
                field->setInitial(numberText(value));
            } else {
                const QString* text = value ? value->string() : nullptr;
                field->setInitial(text ? *text : QString());
            }
        }
    }
}

// The log box is built the first time the log is asked for. Later calls hide or show the same
// widget, so m_log stays null until then.
void ExtensionDetail::syncLog()
{
    if (!m_model.showLog()) {
        if (m_logBox)
            m_logBox->hide();
        return;
    }
    if (!m_logBox) {
        const double scale = currentUIScale();
        m_log = new QPlainTextEdit;
        m_log->setReadOnly(true);
        m_log->setFrameShape(QFrame::NoFrame);
        m_log->setFont(monoFont(false, 11 * scale));
        m_log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_log->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        m_log->document()->setDocumentMargin(0);
        QPalette colors = themePalette(ColorTheme::current());
        // A transparent base, together with the viewport's fill switched off below, lets the
        // surface of the well show through behind the text.
        colors.setColor(QPalette::Base, Qt::transparent);
        colors.setColor(QPalette::Text, ColorTheme::current().muted);
        m_log->setPalette(colors);
        m_log->viewport()->setAutoFillBackground(false);
        m_log->setContentsMargins(0, 5, 0, 5);
        auto* well = new InstrumentWell(m_log, false);
        well->setFixedHeight(int(std::lround(180 * scale)));
        m_logBox = new QWidget(this);
        auto* box = new QHBoxLayout(m_logBox);
        box->setContentsMargins(16, 10, 16, 0);
        box->addWidget(well);
        m_stack->addWidget(m_logBox);
    }
    m_logBox->show();
    const auto lines = m_model.manager().logs().find(m_extension.name);
    const QString text = lines == m_model.manager().logs().end() || lines->second.isEmpty()
                             ? localized("Noch keine Logzeilen.")
                             : lines->second.join(u'\n');
    // setPlainText drops the reader's selection and cursor, so unchanged text is left alone.
    if (text == m_log->toPlainText())
        return;
    QScrollBar* bar = m_log->verticalScrollBar();
    // Has to be read before the text is replaced, which changes the bar's range. An empty document
    // counts as being at the end, so the first lines shown are the newest.
    const bool atEnd = m_log->document()->isEmpty() || bar->value() == bar->maximum();
    m_log->setPlainText(text);
    if (atEnd)
        bar->setValue(bar->maximum());
}

}  // namespace quenmar
