#pragma once

#include "model/Session.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

namespace quenmar {

class RenameSessionModel;
class SheetPresenter;

// The rename sheet: caption, the name field with the default title as its
// placeholder, a hint naming that title, and the footer.
class RenameSessionView : public QWidget {
    Q_OBJECT
public:
    static constexpr double logicalWidth = 640;

    // Takes the model as its child.
    explicit RenameSessionView(RenameSessionModel* model, QWidget* parent = nullptr);

    // Shows the sheet for `session` through the presenter: Esc cancels,
    // Return and the primary key save. On saving the sheet goes first; then
    // `onRename` gets the text to hand to the session registry's rename,
    // unless the untouched default title was saved (see
    // `RenameSessionModel::renameFor`), when it is not called.
    static RenameSessionView* present(SheetPresenter& presenter, const Session& session,
                                      std::function<void(const QString& name)> onRename);

    RenameSessionModel& model() const { return *m_model; }
    QLineEdit* nameField() const { return m_field; }
    QLabel* hintLabel() const { return m_hint; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void restyle();

    RenameSessionModel* m_model;
    QLabel* m_caption;
    QLineEdit* m_field;
    QLabel* m_hint;
};

}  // namespace quenmar
