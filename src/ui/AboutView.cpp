/*
 * Shows the help and about overlay: a header with links, a filter bar, and sections of rows that
 * pair a key with what it does. The rows are made anew on each `refresh` from the current hotkey
 * bindings and the menu's keys, narrowed by the filter, and turned into labels that replace the
 * ones before. `restyle` serves the labels that live as long as the view, and a theme change runs
 * both. The constructor has to create all of those labels, the filter bar and the container's
 * layout before it calls either one.
 */
#include "ui/AboutView.h"

#include "model/Settings.h"
#include "platform/Localized.h"
#include "platform/Opener.h"
#include "ui/CapsLabel.h"
#include "ui/ColorTheme.h"
#include "ui/FilterBar.h"
#include "ui/FilterKeyHook.h"
#include "ui/FolderInput.h"
#include "ui/KeyboardFocusRing.h"
#include "ui/ListFilter.h"
#include "ui/MonoFont.h"
#include "ui/OverlayWidth.h"
#include "ui/ProductWeb.h"
#include "ui/SeamLine.h"
#include "ui/TextSearch.h"
#include "ui/ThemeNotifier.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quenmar {

namespace {

// Bit masks under short names: `withLinuxKeys` joins them with |, so one value can carry several
// modifiers.
constexpr unsigned opt = Hotkey::option;
constexpr unsigned ctl = Hotkey::control;
constexpr unsigned sft = Hotkey::shift;
constexpr unsigned cmd = Hotkey::command;

using enum HotkeyAction::Case;

// For fixed keys that no binding holds. The key is read as UTF-8 because it may be a glyph such as
// "⏎".
QString keyName(unsigned mods, const char* key) { return Hotkey::displayString(mods, QString::fromUtf8(key)); }

// The key the menu gives the item of `action`, none without one.
QString menuKeyName(const char* action)
{
    // `menuKey` is a hook that may be unset, so it is tested before the call. Without a hook or a
    // key the result is empty; the row stays in the list and `keyLabel` puts a dash in its key
    // column.
    return AboutView::menuKey ? AboutView::menuKey(QString::fromLatin1(action)).value_or(QString()) : QString();
}

// Modifiers held with the mouse. Command is Ctrl here in the tree's and the
// tiles' clicks; the wheel keeps command's Ctrl+Shift.
QString mouseModifiers(Qt::KeyboardModifiers modifiers)
{
    // Qt names a whole key combination, so the letter A is added and its two characters "+A" are
    // cut off again: "Ctrl+Shift+A" becomes "Ctrl+Shift".
    QString text = QKeySequence(QKeyCombination(modifiers, Qt::Key_A)).toString(QKeySequence::NativeText);
    text.chop(2);
    return text;
}

QString ctrlName() { return mouseModifiers(Qt::ControlModifier); }
QString altName() { return mouseModifiers(Qt::AltModifier); }
QString shiftName() { return mouseModifiers(Qt::ShiftModifier); }

// Help texts name keys in the stored glyphs ("⌘V", "⌥⏎"); shown, they
// take this system's names like every other key.
QString withLinuxKeys(const QString& text)
{
    // Group 1 takes a run of modifier glyphs, group 2 the key. The F-key alternative must come
    // first, else "⌘F5" would match as "⌘F" and leave the 5 behind as plain text.
    static const QRegularExpression glyphKey(QStringLiteral("([⌃⌥⇧⌘]+)(F\\d{1,2}|\\S)"));
    QString result;
    // End of the last match already copied. The text between two matches is taken over unchanged
    // from here.
    qsizetype done = 0;
    for (auto match = glyphKey.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        unsigned mods = 0;
        for (const QChar glyph : found.captured(1)) {
            // The pattern lets just four glyphs into group 1, so what is none of the first three
            // is ⌘.
            mods |= glyph == u'⌃' ? ctl : glyph == u'⌥' ? opt : glyph == u'⇧' ? sft : cmd;
        }
        result += text.mid(done, found.capturedStart() - done);
        // A single character is passed on in lower case, a longer name as it stands: "⌘V" gives
        // `cmd` with "v", "⌥F5" gives `opt` with "F5".
        result += Hotkey::displayString(mods, found.captured(2).size() == 1 ? found.captured(2).toLower() : found.captured(2));
        done = found.capturedEnd();
    }
    // With no match `done` is still 0 and the whole text comes back as it was.
    return result + text.mid(done);
}

// Translates the text here; QT_TR_NOOP at the callers only marks it for extraction. Texts with a
// %1 are built as a braced `HelpRow` instead, since the argument has to go in after the
// translation.
HelpRow row(const QString& key, const char* text) { return {key, localized(text)}; }

// Rows with the same help text are merged within this one list of actions, not with rows that
// `rows` already holds.
void append(QList<HelpRow>& rows, const QList<HotkeyAction>& actions) { rows.append(AboutView::actionRows(actions)); }

QList<HelpRow> openingRows()
{
    // The list order is the order on screen. These rows stay even when the menu has no key for
    // them, while those appended from actions below vanish when nothing is bound.
    QList<HelpRow> rows{
        row(localized("Klick"), QT_TR_NOOP("nur diese Session zeigen · auf Gruppe: alle ihre Sessions")),
        row(localized("%1 Klick").arg(ctrlName()), QT_TR_NOOP("Session dazu oder weg")),
        row(localized("%1 Klick").arg(shiftName()), QT_TR_NOOP("Bereich seit dem letzten Klick dazu")),
        row(menuKeyName("menuSelectAll"), QT_TR_NOOP("ganze Gruppen der Auswahl, nochmal: zurück")),
        row(menuKeyName("menuSelectEverything"), QT_TR_NOOP("alle Sessions, nochmal: zurück")),
        {menuKeyName("menuNewSession"),
         localized("Neue Session: Projekt suchen, ~/d/p abkürzen, %1 Dateimanager, Ordner hineinziehen")
             .arg(FolderInput::openKeyName())},
        row(menuKeyName("menuNewSessionHere"), QT_TR_NOOP("Neue Session im Ordner der fokussierten")),
        row(menuKeyName("menuNewShell"), QT_TR_NOOP("Terminal ohne Claude im Ordner der fokussierten")),
        row(menuKeyName("menuNewGroup"), QT_TR_NOOP("Neue leere Gruppe mit Name, Ordner und Farbe")),
        {localized("+ an Gruppe"),
         localized("neue Session in der Gruppe · mit %1: Terminal ohne Claude").arg(ctrlName())},
    };
    append(rows, {openEditor, renameSession});
    rows.append(row(localized("Stift"), QT_TR_NOOP("an Kachel und Baum-Zeile: umbenennen")));
    return rows;
}

QList<HelpRow> navigationRows()
{
    QList<HotkeyAction> actions{focusLeft,   focusRight,  focusUp,     focusDown, nextSession,
                                prevSession, lastSession, previewNext, previewPrev, nextWaiting};
    // Actions that carry a focus index are collected from the full list rather than named here.
    // Where they share a help text, `actionRows` folds them into one row.
    for (const HotkeyAction action : HotkeyAction::allCases()) {
        if (action.focusIndex())
            actions.append(action);
    }
    actions.append({focusSidebar, focusWorkspace, focusRightSidebar});
    QList<HelpRow> rows = AboutView::actionRows(actions);
    // A fixed key, so it is named by `keyName` and does not follow the user's bindings.
    rows.append({keyName(sft, "F10"),
                 localized("Im Baum: Menü der Session, bei zugeklappter Gruppe das der Gruppe · %1 geht an die Session")
                     .arg(keyName(ctl, "⏎"))});
    rows.append(row(menuKeyName("menuPalette"), QT_TR_NOOP("Suche, mit > Kommandos")));
    rows.append({menuKeyName("findShow"), localized("Im Terminal suchen, %1 weiter").arg(menuKeyName("findNext"))});
    rows.append(row(menuKeyName("menuFindAll"), QT_TR_NOOP("In allen Terminals suchen")));
    append(rows, {searchHistory});
    return rows;
}

QList<HelpRow> tileRows()
{
    QList<HelpRow> rows = AboutView::actionRows({swapLeft, swapRight, swapUp, swapDown, resizeLeft, resizeRight,
                                                 resizeUp, resizeDown, splitRight, splitDown, zoom, nextLayout,
                                                 syncInput, closeFocused});
    // The left column here often names a gesture or a place instead of a key. It is therefore
    // translated too, and the filter searches it like a key.
    rows.append({
        row(localized("Trennlinie ziehen"),
            QT_TR_NOOP("Größen des Layouts ändern, Doppelklick verteilt gleich · Terminals füllen die Felder der Reihe nach")),
        row(localized("‹ SP › in der Leiste"), QT_TR_NOOP("Spalten im Grid, unter 1 wieder automatisch")),
        row(localized("TEILT in der Leiste"),
            QT_TR_NOOP("Frei: Teilung an der Fokus-Kachel, Klick schaltet → ↓ AUTO (längere Seite)")),
        // X11 turns the wheel sideways while Alt is held.
        {localized("Seitlich wischen"),
         localized("Scrollen: Spalten verschieben (Maus: %1 + Rad), der Fokus rückt von selbst ins Bild")
             .arg(altName())},
        row(localized("Ziehen"),
            QT_TR_NOOP("Session oder Gruppe umsortieren, Baum und Kacheln gleich · Session im Baum auf eine andere Gruppe: "
            "dorthin verschieben")),
        row(localized("Rechtsklick im Baum"), QT_TR_NOOP("Menü der Session oder Gruppe: Verschieben nach, Bearbeiten, Ordner, Schließen")),
        row(menuKeyName("menuCloseSession"), QT_TR_NOOP("Fokus-Session beenden und entfernen, mit Rückfrage")),
        row(localized("%1 + Klick auf X").arg(altName()), QT_TR_NOOP("Schließen ohne Rückfrage")),
        {localized("Mittelklick im Baum"),
         localized("Session schließen · auf Gruppe: die ganze Gruppe · mit %1 ohne Rückfrage").arg(altName())},
        row(menuKeyName("menuSidebar"), QT_TR_NOOP("Baum ein/aus")),
        row(menuKeyName("menuToggleGroups"), QT_TR_NOOP("Alle Gruppen auf- oder zuklappen")),
    });
    append(rows, {toggleRightSidebar, cycleSort});
    return rows;
}

QList<HelpRow> windowRows()
{
    QList<HelpRow> rows{
        row(localized("Schließen-Knopf"), QT_TR_NOOP("Fenster nur verstecken, Sessions laufen weiter")),
        row(localized("Tray-Symbol / Starter"), QT_TR_NOOP("Fenster zurückholen")),
        row(menuKeyName("menuNewWindow"), QT_TR_NOOP("Neues Fenster: eigene Auswahl und eigenes Layout, dieselben Sessions")),
        row(menuKeyName("performClose"), QT_TR_NOOP("Fenster schließen, Sessions laufen weiter")),
        row(menuKeyName("performMiniaturize"), QT_TR_NOOP("Minimieren")),
        row(localized("%1 Mausrad").arg(mouseModifiers(Qt::ControlModifier | Qt::ShiftModifier)),
            QT_TR_NOOP("Terminal-Schrift aller Sessions größer/kleiner")),
        row(menuKeyName("menuSettings"), QT_TR_NOOP("Einstellungen: Projektordner, Darstellung, Tastenkürzel")),
    };
    append(rows, {showHelp, showStats, showExtensions});
    return rows;
}

void setColor(QWidget* widget, const QColor& color)
{
    // Works on a copy of the widget's own palette, so its other colour roles keep their values.
    // Links in rich text ignore this colour; `restyle` writes theirs into the markup.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

// A frame's own margins give way when the overlay restyles it; a layout's
// hold.
QWidget* padded(QWidget* inner, int left, int top, int right, int bottom, QWidget* parent)
{
    // The box becomes the parent of `inner`, so deleting the box deletes both; `refresh` relies on
    // that for its headings. The caller still has to put the box into a layout.
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(left, top, right, bottom);
    layout->setSpacing(0);
    inner->setParent(box);
    layout->addWidget(inner);
    return box;
}

// Plain text keeps characters such as < or & literal, where a label would otherwise guess at
// markup. Wrapping is switched off for labels that have to stay on one line.
QLabel* plainLabel(const QString& text, QWidget* parent, bool wrap = true)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

}  // namespace

QString AboutView::keyLabel(const HelpRow& row)
{
    // An en dash fills the gap of a row without a key. The filter looks at the raw, empty key, so
    // typing a dash does not find these rows by it.
    return row.key.isEmpty() ? QStringLiteral("\u2013") : row.key;
}

// Wide enough for the longest label, so no key name breaks inside it; a row
// of several keys beyond the widest column breaks between its keys, and the
// texts keep most of the overlay.
int AboutView::keyColumnWidth(const QList<HelpSection>& sections, const QFont& font, double scale)
{
    // Must be the font `refresh` gives the key labels, else the measured widths do not fit them.
    const QFontMetrics metrics(font);
    // Upper limit, with the lower one below, both scaled. At scale 1 a label 198 pixels wide gives
    // 198 + 2 = 200, one of 300 is held at 260 and one of 100 leaves the column at 160. No rows at
    // all also give 160.
    const int widest = static_cast<int>(std::round(260 * scale));
    int width = static_cast<int>(std::round(160 * scale));
    for (const HelpSection& section : sections)
        for (const HelpRow& r : section.rows)
            width = std::max(width, std::min(widest, metrics.horizontalAdvance(keyLabel(r)) + 2));
    return width;
}

QList<HelpRow> AboutView::actionRows(const QList<HotkeyAction>& actions)
{
    // Read anew on every call, so a changed hotkey shows with the next `refresh`.
    const auto bindings = Hotkey::currentBindings();
    QList<HelpRow> rows;
    // Help texts already dealt with. The first action with a text gathers the keys of every action
    // in the list that shares it, neighbours or not, and its place decides where the row stands.
    QStringList handled;
    for (const HotkeyAction action : actions) {
        const QString text = action.help();
        if (handled.contains(text))
            continue;
        // Noted before the keys are known, so that a text without any bound key is not gathered
        // again for its next action.
        handled.append(text);
        QStringList keys;
        for (const HotkeyAction member : actions) {
            if (member.help() != text)
                continue;
            const auto bound = bindings.find(member);
            if (bound != bindings.end() && !bound->second.isEmpty())
                keys.append(Hotkey::displayString(bound->second.mods, bound->second.key));
        }
        // Nothing bound to any of these actions: the row is left out, not shown with a dash.
        if (keys.isEmpty())
            continue;
        // Up to four keys are listed with spaces between them, which is where the label may wrap.
        // From five on only the ends appear: Ctrl+1 to Ctrl+9 in list order read "Ctrl+1 …
        // Ctrl+9".
        const QString key = keys.size() <= 4 ? keys.join(u' ') : keys.first() + QStringLiteral(" … ") + keys.last();
        rows.append({key, withLinuxKeys(text)});
    }
    return rows;
}

QList<HelpSection> AboutView::sections()
{
    return {{localized("Sessions öffnen"), openingRows()},
            {localized("Navigation"), navigationRows()},
            {localized("Kacheln verwalten"), tileRows()},
            {localized("Fenster und App"), windowRows()}};
}

bool AboutView::filterMatches(const QStringList& fields) const
{
    // Trimmed, so a query of blanks counts as none and matches everything, as a closed filter
    // does.
    const QString query = m_filter->query().trimmed();
    if (!m_filter->isOpen() || query.isEmpty())
        return true;
    // The fields are searched as one string, so the words of a query may lie in different ones:
    // "Klick Gruppe" can take its first word from the key and its second from the text.
    return matchesEveryWord(fields.join(u' '), searchWords(query));
}

QList<HelpSection> AboutView::shownSections() const
{
    const QList<HelpSection> all = sections();
    if (!m_filter->isActive())
        return all;
    QList<HelpSection> shown;
    for (const HelpSection& section : all) {
        // A match in the title alone keeps the whole section with all its rows, so searching for a
        // section's name shows what is in it.
        if (filterMatches({section.title})) {
            shown.append(section);
            continue;
        }
        // Rows are tested without the section's title, so a query cannot take one word from the
        // title and another from a row.
        HelpSection narrowed{section.title, {}};
        for (const HelpRow& r : section.rows) {
            if (filterMatches({r.key, r.text}))
                narrowed.rows.append(r);
        }
        // A section left without rows is dropped, so no heading stands over nothing.
        if (!narrowed.rows.isEmpty())
            shown.append(narrowed);
    }
    return shown;
}

QString AboutView::footerText() const
{
    // Follows the filter's open state, not its query: the hint changes as soon as the search
    // opens, before a letter is typed.
    if (m_filter->isOpen())
        return localized("Esc beendet die Suche");
    return localized("/ sucht · ") + HotkeyAction(showHelp).closeHint();
}

AboutView::AboutView(QWidget* parent) : QWidget(parent), m_filter(new ListFilter(this))
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    addHeader(*stack);

    m_filterBar = new FilterBar(m_filter, this);
    stack->addWidget(m_filterBar);
    stack->addWidget(padded(new SeamLine, 0, 14, 0, 0, this));

    // Holds nothing but the rows. Its layout is made here once, because `refresh` empties and
    // refills that layout and never creates one.
    m_sectionsView = new QWidget(this);
    new QVBoxLayout(m_sectionsView);
    stack->addWidget(m_sectionsView);

    // Created empty; the first `refresh` sets the text.
    m_footer = plainLabel({}, this, false);
    m_footer->setAlignment(Qt::AlignRight);
    stack->addWidget(padded(m_footer, 16, 10, 16, 10, this));
    stack->addStretch(1);

    // The callback answers true only when a focused link has used the key.
    new FilterKeyHook(m_filter, this, [this](QKeyEvent* event) { return openFocusedLink(*event); });
    // Both signals are needed: opening the filter with an empty query changes no rows but does
    // change the footer.
    connect(m_filter, &ListFilter::queryChanged, this, &AboutView::refresh);
    connect(m_filter, &ListFilter::isOpenChanged, this, &AboutView::refresh);
    // The rows take font and colour when they are built, so restyling the lasting labels is not
    // enough and the rows are built again.
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] {
        restyle();
        refresh();
    });
    restyle();
    refresh();
    OverlayWidth::apply(this, logicalWidth, Qt::AlignLeft);
}

void AboutView::addHeader(QVBoxLayout& stack)
{
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 0);
    header->setSpacing(10);
    m_title = plainLabel(QStringLiteral("Quenmar"), this, false);
    m_version = plainLabel(QStringLiteral("v") + Settings::appVersion(), this, false);
    header->addWidget(m_title, 0, Qt::AlignBaseline);
    header->addWidget(m_version, 0, Qt::AlignBaseline);
    header->addStretch(1);
    stack.addLayout(header);

    m_intro = plainLabel(localized("Claude-Code-Sessions als Terminals: Baum links, rechts als Grid oder Stack. Beim "
                                   "Beenden enden sie, beim nächsten Start geht es mit --resume weiter."),
                         this);
    stack.addWidget(padded(m_intro, 16, 6, 16, 0, this));
    // Both label pointers are filled in by the call. `restyle` uses them without a null check, so
    // the header must be complete before it runs.
    addLink(stack, m_makerText, m_makerLink, localized("Gebaut von %1:").arg(ProductWeb::makerName()),
            ProductWeb::makerURL());
    addLink(stack, m_extensionsText, m_extensionsLink, localized("Eigene Erweiterungen in Lua:"),
            ProductWeb::extensionsPageURL());
    m_credits = plainLabel(localized("Enthält Lua 5.4 (MIT-Lizenz, Lua.org, PUC-Rio), dkjson von David Kolf als "
                                     "JSON-Modul für Lua (MIT-Lizenz) und Farbwerte des Schemas Instrument "
                                     "(Apache-2.0-Lizenz)."),
                           this);
    stack.addWidget(padded(m_credits, 16, 4, 16, 0, this));
}

void AboutView::addLink(QVBoxLayout& stack, QLabel*& text, QLabel*& link, const QString& label, const QString& url)
{
    auto* line = new QHBoxLayout;
    line->setContentsMargins(16, 4, 16, 0);
    line->setSpacing(6);
    text = plainLabel(label, this, false);
    // Has no text yet: `restyle` writes it from the two properties set below.
    link = new QLabel(this);
    // Only a web address becomes a link; the settings could hold anything.
    const QUrl target(url);
    const bool web = target.scheme() == QLatin1StringView("https") && !target.host().isEmpty();
    link->setTextFormat(web ? Qt::RichText : Qt::PlainText);
    link->setOpenExternalLinks(web);
    if (web) {
        // Tab reaches each link once, the ring shows it, Return opens it.
        // The ring lies inside the label: a margin keeps it off the text.
        link->setFocusPolicy(Qt::TabFocus);
        link->setContentsMargins(4, 1, 4, 1);
        KeyboardFocusRing::attach(link);
    }
    // An empty address is the mark of a label that is no link; `restyle` and `openFocusedLink`
    // both go by it.
    link->setProperty("address", web ? target.toString(QUrl::FullyEncoded) : QString());
    link->setProperty("label", web ? ProductWeb::label(url) : url);
    line->addWidget(text, 0, Qt::AlignVCenter);
    line->addWidget(link, 0, Qt::AlignVCenter);
    line->addStretch(1);
    stack.addLayout(line);
}

// Return on a link reached with Tab opens it; elsewhere Return is the
// overlay's and closes it.
bool AboutView::openFocusedLink(const QKeyEvent& event) const
{
    // The keypad's Enter carries a modifier of its own, which is masked out so it counts as plain.
    // Ctrl+Return and the like are left alone.
    const bool plain = (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!plain || (event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter))
        return false;
    // May be null when nothing has the keyboard. Null equals neither link, so the check below
    // returns before `focus` is used.
    QWidget* focus = QApplication::focusWidget();
    if (focus != m_makerLink && focus != m_extensionsLink)
        return false;
    const QString address = focus->property("address").toString();
    if (address.isEmpty())
        return false;
    (void)Opener::open(address);
    // The key counts as used whatever became of the opening, so a failure does not let Return go
    // on and close the overlay.
    return true;
}

void AboutView::restyle()
{
    // Theme and scale are read on each call and every size is worked out from its base value, so
    // repeated calls do not add up.
    const ColorTheme theme = ColorTheme::current();
    const double s = currentUIScale();
    m_title->setFont(monoFont(true, 18 * s));
    setColor(m_title, theme.fg);
    for (QLabel* label : {m_version, m_intro, m_makerText, m_extensionsText}) {
        label->setFont(monoFont(false, 12 * s));
        setColor(label, theme.muted);
    }
    for (QLabel* link : {m_makerLink, m_extensionsLink}) {
        link->setFont(monoFont(false, 12 * s));
        setColor(link, theme.accentText);
        // Taken from the property and not from the label's own text, which already holds markup
        // after the first call.
        const QString label = link->property("label").toString();
        const QString address = link->property("address").toString();
        // A rich text link takes its colour from its own markup.
        if (address.isEmpty())
            link->setText(label);
        else
            link->setText(QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none\">%3</a>")
                              .arg(address.toHtmlEscaped(), theme.accentText.name(), label.toHtmlEscaped()));
    }
    for (QLabel* label : {m_credits, m_footer}) {
        label->setFont(monoFont(false, 11 * s));
        setColor(label, theme.muted);
    }
}

void AboutView::refresh()
{
    const QList<HelpSection> shown = shownSections();
    // Counts rows, not sections. With no filter active this is the number of all rows.
    qsizetype hits = 0;
    for (const HelpSection& section : shown)
        hits += section.rows.size();
    m_filterBar->setHits(static_cast<int>(hits));
    m_footer->setText(footerText());

    const ColorTheme theme = ColorTheme::current();
    const double s = currentUIScale();
    // The cast holds because the constructor gave the container a QVBoxLayout.
    auto* stack = static_cast<QVBoxLayout*>(m_sectionsView->layout());
    // `takeAt` hands over the item and returns null once the layout is empty. Deleting an item
    // does not delete its widget, so the widget goes first, at once and with its child labels.
    // Code running inside one of these row widgets must therefore not call `refresh`.
    while (QLayoutItem* item = stack->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(5);
    const QFont keyFont = monoFont(true, 12 * s);
    // Measured over the shown rows only, so the column can become narrower while the filter is on.
    const int keyWidth = keyColumnWidth(shown, keyFont, s);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // The left margin is the key column plus the 12 pixels of spacing in the rows below: with
        // a column of 200 both heading and texts begin at 212. The first heading has no space
        // above it, as the container's margin is there already.
        auto* title = new CapsLabel(shown[i].title.toUpper(), true, true, m_sectionsView);
        // The title stands over the texts, past the key column.
        QWidget* heading = padded(title, keyWidth + 12, i == 0 ? 0 : 12, 0, 2, m_sectionsView);
        stack->addWidget(heading);
        // Shown at once, not on the layout's later turn, so the overlay fits
        // the new rows in the same pass.
        heading->show();
        for (const HelpRow& r : shown[i].rows) {
            auto* line = new QWidget(m_sectionsView);
            auto* rowStack = new QHBoxLayout(line);
            rowStack->setContentsMargins(0, 0, 0, 0);
            // Has to equal the 12 added to the heading's left margin, or titles and texts no
            // longer line up.
            rowStack->setSpacing(12);
            QLabel* key = plainLabel(keyLabel(r), line);
            key->setFont(keyFont);
            setColor(key, theme.fg);
            // A fixed width in every row lines the texts up, though each row has a layout of its
            // own. Longer labels wrap inside it.
            key->setFixedWidth(keyWidth);
            key->setAlignment(Qt::AlignRight | Qt::AlignTop);
            QLabel* text = plainLabel(r.text, line);
            text->setFont(monoFont(false, 12 * s));
            setColor(text, theme.muted);
            rowStack->addWidget(key, 0, Qt::AlignTop);
            // The stretch gives the text all the width the key column leaves.
            rowStack->addWidget(text, 1, Qt::AlignTop);
            stack->addWidget(line);
            line->show();
        }
    }
}

}  // namespace quenmar
