/*
 * Builds the sheet around an EditGroupModel, which holds all the edits. Input goes to the model,
 * the model emits changed(), and refresh copies its state back into the fields, the capsule, the
 * hint and the swatches. restyle sets fonts and sizes for the current scale and ends in refresh,
 * because text colours depend on theme and state alike. The static functions create the model,
 * decide what saving does and hand the view to the presenter.
 */
#include "ui/EditGroupView.h"

#include "ui/ElidingLineEdit.h"
#include "ui/FolderInput.h"
#include "ui/ThemePalette.h"
#include "model/GroupStore.h"
#include "platform/Localized.h"
#include "ui/CapsLabel.h"
#include "ui/ColorCapsule.h"
#include "ui/ColorTheme.h"
#include "ui/Colors.h"
#include "ui/DialogFoot.h"
#include "ui/DropOutline.h"
#include "ui/EditGroupModel.h"
#include "ui/Icons.h"
#include "ui/InstrumentKeyStyle.h"
#include "ui/InstrumentWell.h"
#include "ui/KeyboardFocusRing.h"
#include "ui/MonoFont.h"
#include "ui/OverlayWidth.h"
#include "ui/PathField.h"
#include "ui/PictogramKey.h"
#include "ui/SheetCaption.h"
#include "ui/SheetField.h"
#include "ui/SheetPresenter.h"
#include "ui/ThemeNotifier.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace quenmar {
namespace {

QStringList hexList(std::initializer_list<const char*> colors)
{
    QStringList list;
    for (const char* color : colors)
        list.append(QString::fromLatin1(color));
    return list;
}


// One colour of the table: a rounded square, ringed in the text colour
// while it is the chosen one.
class Swatch : public QAbstractButton {
public:
    Swatch(const QString& row, const QString& hex, QWidget* parent) : QAbstractButton(parent), m_hex(hex)
    {
        // A click on a checkable button toggles it before clicked() is sent; the handler in
        // EditGroupView's constructor relies on refresh to put the ring right again.
        setCheckable(true);
        // A click on a swatch leaves the keyboard focus in the text field.
        setFocusPolicy(Qt::TabFocus);
        // The swatch draws no text, so a screen reader needs the row and value, such as "Nord
        // #8fbcbb".
        setAccessibleName(row + u' ' + hex);
        setToolTip(hex);
    }
    const QString& hex() const { return m_hex; }
    QSize sizeHint() const override
    {
        const int side = qRound(18 * currentUIScale());
        return {side, side};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const double s = currentUIScale();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fromHex(m_hex));
        painter.drawRoundedRect(QRectF(rect()), 3 * s, 3 * s);
        if (!isChecked())
            return;
        // The ring lies inside the square's edge.
        painter.setPen(QPen(ColorTheme::current().fg, 1.5));
        painter.setBrush(Qt::NoBrush);
        // The inset of 0.75 is half the pen's width of 1.5, and the corner radius shrinks by the
        // same amount, so the ring runs parallel to the edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 3 * s - 0.75, 3 * s - 0.75);
    }

private:
    QString m_hex;
};

}  // namespace

const QList<EditGroupView::Palette>& EditGroupView::palettes()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<Palette> table = [] {
        QStringList catppuccin;
        // The first row comes from the store's own table and follows it when that changes.
        for (const char* color : GroupStore::palette)
            catppuccin.append(QString::fromLatin1(color));
        // Values have to be "#rrggbb" in lower case: refresh compares them as text with hexString,
        // and any other spelling would never get the ring.
        return QList<Palette>{
            {u"Catppuccin"_qs, catppuccin},
            {u"Tailwind"_qs, hexList({"#f87171", "#fb923c", "#fbbf24", "#facc15", "#a3e635", "#4ade80", "#34d399",
                                      "#2dd4bf", "#22d3ee", "#38bdf8", "#60a5fa", "#818cf8", "#a78bfa", "#c084fc",
                                      "#e879f9", "#f472b6", "#fb7185"})},
            {u"Nord"_qs, hexList({"#8fbcbb", "#88c0d0", "#81a1c1", "#5e81ac", "#bf616a", "#d08770", "#ebcb8b",
                                  "#a3be8c", "#b48ead"})},
            {u"Dracula"_qs, hexList({"#8be9fd", "#50fa7b", "#ffb86c", "#ff79c6", "#bd93f9", "#ff5555", "#f1fa8c"})},
            {u"Gruvbox"_qs, hexList({"#fb4934", "#b8bb26", "#fabd2f", "#83a598", "#d3869b", "#8ec07c", "#fe8019",
                                     "#cc241d", "#98971a", "#d79921", "#458588", "#b16286", "#689d6a", "#d65d0e"})},
            {u"Rosé Pine"_qs, hexList({"#eb6f92", "#f6c177", "#ebbcba", "#31748f", "#9ccfd8", "#c4a7e7"})},
            {u"Okabe-Ito"_qs, hexList({"#e69f00", "#56b4e9", "#009e73", "#f0e442", "#0072b2", "#d55e00", "#cc79a7"})},
        };
    }();
    return table;
}

EditGroupView::EditGroupView(EditGroupModel* model, QWidget* parent)
    : QWidget(parent),
      m_model(model),
      m_caption(sheetCaption(new CapsLabel(
          model->isNew() ? localized("NEUE GRUPPE") : localized("GRUPPE BEARBEITEN"), true, false, this))),
      m_nameField(new ElidingLineEdit(model->name())),
      m_colorCapsule(new ColorCapsule(this)),
      m_hint(new QLabel(this))
{
    // From here on the view owns the model and deletes it with itself.
    m_model->setParent(this);
    // Only a local group has a folder to drop on, so a remote one shows no outline, and its model
    // refuses the drop.
    m_drop = new DropOutline(
        this, [model] { return model->group().isLocal(); },
        [model](const QList<QUrl>& urls) { return model->drop(urls); });

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(m_caption);

    auto* nameRow = new QHBoxLayout;
    nameRow->setContentsMargins(14, 14, 14, 0);
    nameRow->setSpacing(12);
    m_nameField->setPlaceholderText(localized("Name"));
    m_nameField->setAccessibleName(m_nameField->placeholderText());
    nameRow->addWidget(wellShowingFocus(m_nameField, this), 1, Qt::AlignVCenter);
    nameRow->addWidget(m_colorCapsule, 0, Qt::AlignVCenter);
    stack->addLayout(nameRow);
    // textEdited reports only what the user types, so the setText in refresh does not come back as
    // an edit.
    connect(m_nameField, &QLineEdit::textEdited, m_model, &EditGroupModel::setName);
    connect(m_nameField, &QLineEdit::returnPressed, m_model, &EditGroupModel::save);
    // The filter sees the picker's key before the field can use it; the folder field gets the same
    // one.
    m_nameField->installEventFilter(this);

    // For a remote group m_folderField and m_pickButton are not created, so code that uses the
    // folder field has to test it, as refresh does.
    if (m_model->group().isLocal()) {
        auto* folderRow = new QHBoxLayout;
        folderRow->setContentsMargins(14, 10, 14, 0);
        folderRow->setSpacing(6);
        m_folderField = new PathField(localized("Ordner (~/d/p/que kürzt ab)"), 13, false);
        m_folderField->setText(m_model->folder());
        // Tab completes while there is something to complete, then moves on.
        m_folderField->completeOnTab = [model = m_model] { return model->completeFolder(); };
        m_folderField->onSubmit = [model = m_model] { model->save(); };
        m_folderField->onMove = [](int) {};
        // Unlike the name, the folder is followed through textChanged, which also reports text set
        // by code. The initial text is set before this connection, and setFolder ignores a text it
        // already has.
        connect(m_folderField, &QLineEdit::textChanged, m_model, &EditGroupModel::setFolder);
        m_folderField->installEventFilter(this);
        folderRow->addWidget(m_folderField->inWell(), 1, Qt::AlignVCenter);
        m_pickButton = new PictogramKey(&drawFolderIcon, this);
        m_pickButton->setToolTip(localized("In der Dateiauswahl wählen (%1)").arg(EditGroupModel::openKeyName()));
        m_pickButton->setAccessibleName(localized("Ordner in der Dateiauswahl wählen"));
        m_pickButton->setFocusPolicy(Qt::TabFocus);
        KeyboardFocusRing::attach(m_pickButton);
        connect(m_pickButton, &QAbstractButton::clicked, this, [this] { m_model->pickFolder(this); });
        folderRow->addWidget(m_pickButton, 0, Qt::AlignVCenter);
        stack->addLayout(folderRow);
    }

    // Folder and group names appear in the hint and must not be read as markup.
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_hint->setContentsMargins(16, 6, 16, 14);
    stack->addWidget(m_hint);

    auto* table = new QVBoxLayout;
    table->setContentsMargins(16, 0, 16, 12);
    table->setSpacing(8);
    for (const Palette& palette : palettes()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        auto* rowName = new QLabel(palette.name, this);
        rowName->setTextFormat(Qt::PlainText);
        // Kept so that restyle can give all row names one width.
        m_rowNames.append(rowName);
        row->addWidget(rowName, 0, Qt::AlignVCenter);
        for (const QString& hex : palette.colors) {
            auto* swatch = new Swatch(palette.name, hex, this);
            KeyboardFocusRing::attach(swatch);
            connect(swatch, &QAbstractButton::clicked, this, [this, hex] {
                m_model->setColor(fromHex(hex));
                // Needed even though setColor emits changed(): for the colour already chosen it
                // emits nothing, yet the click has just unchecked the swatch, and this checks it
                // again.
                refresh();
            });
            m_swatches.append(swatch);
            row->addWidget(swatch, 0, Qt::AlignVCenter);
        }
        // Takes up the rest of the row, so short palettes keep their swatches together at the
        // left.
        row->addStretch(1);
        table->addLayout(row);
    }
    stack->addLayout(table);

    // The footer's action may be kept by whoever shows it, so it must not count on the model still
    // being there.
    QPointer<EditGroupModel> weak(m_model);
    stack->addWidget(new DialogFoot({localized("Esc abbrechen"),
                                     m_model->isNew() ? localized("Anlegen") : localized("Speichern"),
                                     [weak] {
                                         if (weak)
                                             weak->save();
                                     }},
                                    this));

    // restyle, by contrast, is tied to the theme alone; a change in the model needs new contents
    // but no new sizes.
    connect(m_model, &EditGroupModel::changed, this, &EditGroupView::refresh);
    restyle();
    refresh();
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, &EditGroupView::restyle);
    OverlayWidth::apply(this, logicalWidth, Qt::AlignHCenter);
}

EditGroupView* EditGroupView::present(SheetPresenter& presenter, Group group, QList<Group> others, bool isNew,
                                      std::function<void(const Group&)> onSave)
{
    auto* model = new EditGroupModel(std::move(group), std::move(others), isNew);
    QPointer<SheetPresenter> sheets(&presenter);
    // Runs only when save has a valid record; a save that beeps never gets here, and the sheet
    // stays. The sheet is dismissed before the caller's closure runs, so that a sheet opened by
    // that closure is not the one dismissed.
    model->onSave = [sheets, onSave = std::move(onSave)](const Group& edited) {
        if (sheets)
            sheets->dismiss();
        if (onSave)
            onSave(edited);
    };
    auto* view = new EditGroupView(model);
    // The same guard as for the footer: the presenter's closure may outlast the model.
    QPointer<EditGroupModel> weak(model);
    presenter.present(view, OverlayPanel::Placement::centered, true, std::nullopt, nullptr, [weak] {
        if (weak)
            weak->save();
    });
    return view;
}

EditGroupView* EditGroupView::presentNew(SheetPresenter& presenter, const GroupStore& store,
                                         std::function<void(const Group&)> onSave)
{
    // The new group is not in the store yet, so all stored groups count as others.
    return present(presenter, EditGroupModel::newGroup(store), store.groups(), true, std::move(onSave));
}

EditGroupView* EditGroupView::presentExisting(SheetPresenter& presenter, const GroupStore& store,
                                              const QString& groupId, std::function<void(const Group&)> onSave)
{
    const std::optional<Group> group = store.groupWithId(groupId);
    // An unknown id presents nothing, so callers have to expect null.
    if (!group)
        return nullptr;
    QList<Group> others;
    // The group itself has to be left out, or conflictingGroup would find it as the owner of its
    // own folder.
    for (const Group& other : store.groups())
        if (other.id != groupId)
            others.append(other);
    return present(presenter, *group, others, false, std::move(onSave));
}

void EditGroupView::refresh()
{
    // setText moves the cursor to the end; writing only a differing text lets the user type in the
    // middle of the name.
    if (m_nameField->text() != m_model->name())
        m_nameField->setText(m_model->name());
    if (m_folderField)
        m_folderField->setPathText(m_model->folder());
    // The cast holds because the constructor creates this member as a ColorCapsule.
    static_cast<ColorCapsule*>(m_colorCapsule)->setColor(m_model->color());
    m_colorCapsule->update();
    const EditGroupModel::Hint hint = m_model->hint();
    m_hint->setText(hint.text);
    const ColorTheme theme = ColorTheme::current();
    setTextColor(m_hint, hint.isError ? theme.errorText : theme.muted);
    // Comparing the text form avoids differences in how two equal colours are stored. A colour
    // outside the table leaves all swatches unchecked, and one found in two rows gets a ring in
    // both.
    const QString chosen = hexString(m_model->color());
    for (QAbstractButton* swatch : std::as_const(m_swatches)) {
        const bool selected = static_cast<Swatch*>(swatch)->hex() == chosen;
        // This cannot loop back into the model: the swatches are connected through clicked(),
        // which setChecked does not send.
        swatch->setChecked(selected);
        // The ring's colour follows the theme, so a swatch has to repaint even when its state
        // stayed the same.
        swatch->update();
    }
}

void EditGroupView::restyle()
{
    const ColorTheme theme = ColorTheme::current();
    const double s = currentUIScale();
    setFont(monoFont(false, 12 * s));
    setTextColor(this, theme.fg);
    styleSheetField(*m_nameField, 15);
    // Sizes are rounded to whole pixels: at scale 1.25 the capsule is 55 by 25.
    m_colorCapsule->setFixedSize(qRound(44 * s), qRound(20 * s));
    m_hint->setFont(monoFont(false, 11 * s));
    for (QLabel* rowName : std::as_const(m_rowNames)) {
        rowName->setFont(monoFont(false, 12 * s));
        // One width for all names makes the swatches of every row start at the same place.
        rowName->setFixedWidth(qRound(110 * s));
        setTextColor(rowName, theme.sub);
    }
    // The size hint follows the scale, 18 at 1 and 27 at 1.5, but a fixed size does not, so it is
    // set again here.
    for (QAbstractButton* swatch : std::as_const(m_swatches))
        swatch->setFixedSize(swatch->sizeHint());
    // Applies the text colour of the hint, which depends on whether it is an error.
    refresh();
}

bool EditGroupView::dropping() const
{
    return m_drop->dropping();
}

bool EditGroupView::eventFilter(QObject* watched, QEvent* event)
{
    if (FolderInput::isOpenKey(event)) {
        m_model->pickFolder(this);
        // Consumes the key, so the field does not handle it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void EditGroupView::keyPressEvent(QKeyEvent* event)
{
    // Reached when the focus is on a child without the filter, such as a swatch, that leaves the
    // key unhandled.
    if (FolderInput::isOpenKey(event)) {
        m_model->pickFolder(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

void EditGroupView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Waits for the event loop, so that focus changes made while the sheet is being shown do not
    // override this one. With the field as context, the call is dropped if the field is deleted
    // first.
    QTimer::singleShot(0, m_nameField, [field = m_nameField] {
        field->setFocus(Qt::OtherFocusReason);
        // Typing then continues the name instead of starting in front of it.
        field->setCursorPosition(int(field->text().size()));
    });
}

}  // namespace quenmar
