#pragma once

#include "model/HotkeyAction.h"
#include "ui/HelpSection.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QFont;
class QKeyEvent;
class QLabel;
class QVBoxLayout;

namespace quenmar {

class FilterBar;
class ListFilter;

// The about and help overlay: a few lines on the application, its maker
// and what it contains, then every gesture and key in four sections, which
// a filter narrows as the user types. The rows are built from the bindings
// in force whenever the content is computed; nothing is kept.
class AboutView : public QWidget {
    Q_OBJECT
public:
    static constexpr double logicalWidth = 640;

    explicit AboutView(QWidget* parent = nullptr);

    // The key the menu gives the item of an action ("menuSelectAll",
    // "menuNewWindow" …) in this system's key names, or nothing when the item
    // has no key here. Set by whoever owns the menu, from the menu's own
    // table, so no row names a key the menu lacks; unset, the rows name none.
    static inline std::function<std::optional<QString>(const QString& command)> menuKey;

    static QList<HelpSection> sections();
    static QList<HelpRow> actionRows(const QList<HotkeyAction>& actions);
    // The key column: "–" for a row without a binding, and as wide as the
    // longest label in this font.
    static QString keyLabel(const HelpRow& row);
    static int keyColumnWidth(const QList<HelpSection>& sections, const QFont& font, double scale);
    bool filterMatches(const QStringList& fields) const;
    QList<HelpSection> shownSections() const;

    ListFilter& filter() const { return *m_filter; }
    FilterBar& filterBar() const { return *m_filterBar; }
    QString footerText() const;
    // The widgets of the shown sections: titles and rows, top to bottom.
    QWidget& sectionsView() const { return *m_sectionsView; }

private:
    void addHeader(QVBoxLayout& stack);
    void addLink(QVBoxLayout& stack, QLabel*& text, QLabel*& link, const QString& label, const QString& url);
    bool openFocusedLink(const QKeyEvent& event) const;
    void refresh();
    void restyle();

    ListFilter* m_filter;
    FilterBar* m_filterBar = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_intro = nullptr;
    QLabel* m_makerText = nullptr;
    QLabel* m_makerLink = nullptr;
    QLabel* m_extensionsText = nullptr;
    QLabel* m_extensionsLink = nullptr;
    QLabel* m_credits = nullptr;
    QWidget* m_sectionsView = nullptr;
    QLabel* m_footer = nullptr;
};

}  // namespace quenmar
