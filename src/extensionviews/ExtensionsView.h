#pragma once

#include "ui/ElidedLabel.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace quenmar {

class ExtensionDetail;
class ExtensionRow;
class ExtensionsModel;
class InstrumentKeyStyle;
class SmallSpinner;
class StoreRow;

// The extensions overlay: the installed extensions with their switches, the
// selected one's detail pane, and the catalogue search with installation.
// It keeps no state of its own but the search field's focus; every change of
// the model updates the widgets in place, rows kept by name and hits by
// owner/repository, so a field being typed in keeps its text and focus. Its
// keys, switches and menus take the keyboard by Tab only, not by a click, so
// after a click the list's keys still reach the list.
class ExtensionsView : public QWidget {
    Q_OBJECT
public:
    static constexpr double logicalWidth = 760;

    explicit ExtensionsView(ExtensionsModel& model, QWidget* parent = nullptr);

    // Reads the model and the manager again.
    void sync();
    // How often the view was brought up to date.
    int syncCount() const { return m_syncCount; }

    QWidget* confirmation() const { return m_confirm; }
    QLabel* emptyText() const { return m_empty; }
    QLabel* storeError() const { return m_storeError; }
    ElidedLabel* keyHint() const { return m_hint; }
    QLineEdit* searchField() const { return m_search; }
    SmallSpinner* searchSpinner() const { return m_searchSpinner; }
    ExtensionDetail* detail() const { return m_detail; }
    ExtensionRow* row(const QString& name) const;
    StoreRow* storeRow(const QString& id) const;
    // Whether the row has a separator above it.
    bool hasSeparatorAbove(const QString& name) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildCatalogue();
    // Before `going` is deleted.
    void release(const QWidget* going);
    void syncConfirmation();
    void syncRows();
    void syncDetail();
    void syncCatalogue();

    ExtensionsModel& m_model;
    QVBoxLayout* m_rowsStack = nullptr;
    QWidget* m_confirm = nullptr;
    QString m_confirmName;
    QVBoxLayout* m_confirmSlot = nullptr;
    QLabel* m_empty = nullptr;
    std::map<QString, ExtensionRow*> m_rows;
    std::map<QString, QWidget*> m_rowSeams;
    QWidget* m_detailSeam = nullptr;
    QVBoxLayout* m_detailSlot = nullptr;
    ExtensionDetail* m_detail = nullptr;
    QLineEdit* m_search = nullptr;
    SmallSpinner* m_searchSpinner = nullptr;
    QLabel* m_storeError = nullptr;
    QVBoxLayout* m_hitsStack = nullptr;
    std::map<QString, StoreRow*> m_hits;
    ElidedLabel* m_hint = nullptr;
    int m_syncCount = 0;
};

}  // namespace quenmar
