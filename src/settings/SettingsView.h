#pragma once

#include <QList>
#include <QWidget>

class QKeyEvent;
class QLabel;

namespace quenmar {

class CapsLabel;
class DialogFoot;
class FilterBar;
class ListFilter;
class SettingsBlock;
class SettingsColumns;
class SettingsModel;

// The settings overlay: header, search bar, every page in one or two
// columns, and the footer with "Fertig". Changes apply at once; there is
// nothing to confirm or cancel.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr double idealWidth = 900;

    // Takes the model as its child.
    explicit SettingsView(SettingsModel* model, QWidget* parent = nullptr);
    ~SettingsView() override;

    SettingsModel& model() const { return *m_model; }
    ListFilter& filter() const { return *m_filter; }
    FilterBar& filterBar() const { return *m_filterBar; }
    SettingsColumns& columns() const { return *m_columns; }
    DialogFoot& foot() const { return *m_foot; }
    QList<SettingsBlock*> blocks() const;
    // Rows matching the search over all pages.
    int hits() const { return m_hits; }
    QString hint() const;

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Return in a text field acts on the field instead of closing the
    // overlay; true when the keyboard is in such a field.
    static bool commitOnReturn(const QKeyEvent& event);
    void addHeader();
    void buildPages();
    void rebuildPages();
    void chainAfterSearch();
    void keepFocusInView();
    // The widgets of a block that take the keyboard, in a stable order.
    static QList<QWidget*> keyboardControls(const QWidget* block);
    void countHits();
    void updateFoot();
    void restyle();

    SettingsModel* m_model;
    ListFilter* m_filter;
    CapsLabel* m_caption = nullptr;
    QLabel* m_version = nullptr;
    FilterBar* m_filterBar = nullptr;
    SettingsColumns* m_columns = nullptr;
    DialogFoot* m_foot = nullptr;
    int m_hits = 0;
    bool m_rebuildQueued = false;
};

}  // namespace quenmar
