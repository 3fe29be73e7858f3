/*
 * Builds the rename sheet and ties its text field to a model in both directions. Typing goes
 * through setName into the model, and the model's changed signal writes back only a differing
 * text. Return in the field, the footer and the presenter's primary action all end in the model's
 * save, which calls the onSave handler set up by present. That handler closes the sheet and then
 * passes the name on.
 */
#include "ui/RenameSessionView.h"

#include "platform/Localized.h"
#include "ui/CapsLabel.h"
#include "ui/ColorTheme.h"
#include "ui/ElidingLineEdit.h"
#include "ui/DialogFoot.h"
#include "ui/InstrumentWell.h"
#include "ui/MonoFont.h"
#include "ui/OverlayWidth.h"
#include "ui/RenameSessionModel.h"
#include "ui/SheetCaption.h"
#include "ui/SheetField.h"
#include "ui/SheetPresenter.h"
#include "ui/ThemeNotifier.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace quenmar {

// The model must not be null: its name fills the field already in the initializer list, which
// relies on m_model being declared before m_field.
RenameSessionView::RenameSessionView(RenameSessionModel* model, QWidget* parent)
    : QWidget(parent),
      m_model(model),
      m_caption(sheetCaption(new CapsLabel(localized("SESSION UMBENENNEN"), true, false, this))),
      m_field(new ElidingLineEdit(m_model->name())),
      m_hint(new QLabel(this))
{
    // From here on the model lives and dies with the view, so handlers that may outlive the view
    // hold it through a QPointer.
    m_model->setParent(this);
    const QString title = m_model->session().defaultTitle();

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(m_caption);

    m_field->setPlaceholderText(title);
    labelSheetField(*m_field, *m_caption);
    auto* fieldRow = new QVBoxLayout;
    fieldRow->setContentsMargins(14, 14, 14, 14);
    fieldRow->addWidget(wellShowingFocus(m_field, this));
    stack->addLayout(fieldRow);

    m_hint->setText(localized("Leer lassen: wieder der Titel von Claude Code (%1)").arg(title));
    // Plain text keeps a title that contains markup, such as "<b>", from being rendered as rich
    // text.
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setWordWrap(true);
    m_hint->setContentsMargins(16, 0, 16, 12);
    stack->addWidget(m_hint);

    QPointer<RenameSessionModel> weak(m_model);
    auto save = [weak] {
        if (weak)
            weak->save();
    };
    stack->addWidget(new DialogFoot({localized("Esc abbrechen"), localized("Speichern"), save}, this));

    connect(m_field, &QLineEdit::textChanged, m_model, &RenameSessionModel::setName);
    connect(m_field, &QLineEdit::returnPressed, m_model, &RenameSessionModel::save);
    // While the user types, both texts are already equal here. Calling setText anyway would move
    // the cursor to the end at each keystroke in the middle of the name.
    connect(m_model, &RenameSessionModel::changed, this, [this] {
        if (m_field->text() != m_model->name())
            m_field->setText(m_model->name());
    });

    // Called once by hand, since the signal reports only later theme changes.
    restyle();
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, &RenameSessionView::restyle);
    OverlayWidth::apply(this, logicalWidth, Qt::AlignHCenter);
}

RenameSessionView* RenameSessionView::present(SheetPresenter& presenter, const Session& session,
                                              std::function<void(const QString&)> onRename)
{
    auto* model = new RenameSessionModel(session);
    auto* view = new RenameSessionView(model);
    QPointer<SheetPresenter> sheets(&presenter);
    // The session is captured by value, so the comparison with its default title uses the state
    // from when the sheet opened. An untouched default title ends without a call; an emptied field
    // passes on the empty text.
    model->onSave = [sheets, session, onRename = std::move(onRename)](const QString& text) {
        if (sheets)
            sheets->dismiss();
        if (const auto name = RenameSessionModel::renameFor(session, text); name && onRename)
            onRename(*name);
    };
    QPointer<RenameSessionModel> weak(model);
    // The empty cancel handler selects the presenter's default, which dismisses. Without a panel
    // value the sheet counts as an ordinary one and waits while a panel is open.
    presenter.present(view, OverlayPanel::Placement::centered, true, std::nullopt, nullptr, [weak] {
        if (weak)
            weak->save();
    });
    return view;
}

void RenameSessionView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The zero timer puts this off until control is back in the event loop, after the show event
    // has been handled. With the field as context, the call is dropped if the field is gone by
    // then. The cursor goes to the end with nothing selected.
    QTimer::singleShot(0, m_field, [field = m_field] {
        field->setFocus(Qt::OtherFocusReason);
        field->setCursorPosition(int(field->text().size()));
    });
}

void RenameSessionView::restyle()
{
    const ColorTheme theme = ColorTheme::current();
    const double s = currentUIScale();
    setFont(monoFont(false, 12 * s));
    // The size goes in unscaled because styleSheetField multiplies by the interface scale itself;
    // the other fonts are scaled here.
    styleSheetField(*m_field, 15);
    QPalette hint = m_hint->palette();
    hint.setColor(QPalette::WindowText, theme.muted);
    m_hint->setPalette(hint);
    m_hint->setFont(monoFont(false, 11 * s));
}

}  // namespace quenmar
