#pragma once

#include "model/Group.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace quenmar {

class DropOutline;
class EditGroupModel;
class GroupStore;
class InstrumentKeyStyle;
class PathField;
class SheetPresenter;

// The group sheet: caption, name with its colour, the folder of a local
// group with its picker, the hint line, the colour table and the footer.
// Files dropped on a local group's sheet set its folder.
class EditGroupView : public QWidget {
    Q_OBJECT
public:
    struct Palette {
        QString name;
        QStringList colors;
    };
    static const QList<Palette>& palettes();

    static constexpr double logicalWidth = 640;

    // Takes the model as its child.
    explicit EditGroupView(EditGroupModel* model, QWidget* parent = nullptr);

    // Shows the sheet for `group` through the presenter: Esc cancels, Return
    // and the primary key save. `onSave` runs after the sheet has gone, with
    // the edited record. Returns the view, which may wait behind an open
    // panel.
    static EditGroupView* present(SheetPresenter& presenter, Group group, QList<Group> others, bool isNew,
                                  std::function<void(const Group&)> onSave);
    // A new group (see `EditGroupModel::newGroup`), all groups as others.
    static EditGroupView* presentNew(SheetPresenter& presenter, const GroupStore& store,
                                     std::function<void(const Group&)> onSave);
    // An existing group; nothing opens for an id no group has.
    static EditGroupView* presentExisting(SheetPresenter& presenter, const GroupStore& store, const QString& groupId,
                                          std::function<void(const Group&)> onSave);

    EditGroupModel& model() const { return *m_model; }
    QLineEdit* nameField() const { return m_nameField; }
    // Absent for a remote group.
    PathField* folderField() const { return m_folderField; }
    QLabel* hintLabel() const { return m_hint; }
    bool dropping() const;
    QList<QAbstractButton*> swatches() const { return m_swatches; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void restyle();

    EditGroupModel* m_model;
    QLabel* m_caption;
    QLineEdit* m_nameField;
    QWidget* m_colorCapsule;
    PathField* m_folderField = nullptr;
    InstrumentKeyStyle* m_pickButton = nullptr;
    QLabel* m_hint;
    QList<QLabel*> m_rowNames;
    QList<QAbstractButton*> m_swatches;
    DropOutline* m_drop;
};

}  // namespace quenmar
