// What the workspace draws itself: the folded rows of the stack mode and
// the empty states with their buttons.
#include "workspace/WorkspaceView.h"

#include "model/Hotkey.h"
#include "model/HotkeyAction.h"
#include "model/SettingsDefaults.h"
#include "platform/DifferentiateWithoutColorSetting.h"
#include "platform/Localized.h"
#include "sessions/AttachManager.h"
#include "ui/ColorTheme.h"
#include "ui/CapsText.h"
#include "ui/Colors.h"
#include "ui/Icons.h"
#include "ui/KeyRole.h"
#include "ui/MonoFont.h"
#include "ui/Painters.h"
#include "ui/PathAbbreviation.h"
#include "ui/ThemeColors.h"
#include "workspace/ClaudeSetupLinks.h"
#include "workspace/DrawnText.h"
#include "workspace/FitCaps.h"

#include <QClipboard>
#include <QDateTime>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeySequence>
#include <QPainter>

#include <cmath>

namespace quenmar {

namespace {

const QFont& mono(bool bold, double size)
{
    return cachedMonoFont(bold, size);
}

// A modifier as this system names it ("Ctrl", "Shift").
QString modifierName(Qt::KeyboardModifier modifier)
{
    // The letter A only completes the key sequence and is cut off again: "Ctrl+A" becomes "Ctrl".
    QString name = QKeySequence(QKeyCombination(modifier, Qt::Key_A)).toString(QKeySequence::NativeText);
    name.chop(2);  // "+A"
    return name;
}

// The bindings of the menu commands "Neue Session" and "Neue Session im
// selben Ordner" (command-N and command-Return).
QString newSessionKeys()
{
    return Hotkey::displayString(Hotkey::command, u"n"_qs);
}

QString newSessionHereKeys()
{
    return Hotkey::displayString(Hotkey::command, u"⏎"_qs);
}

QColor swatchColor(const Group& group)
{
    QColor color = fromHex(group.color);
    // A light theme gets the group colour mixed with black, a dark one gets it unchanged.
    if (!ColorTheme::current().dark)
        color = mix(color, QColor(0, 0, 0), 0.6);
    return color;
}

}  // namespace

WorkspaceView::PaintInputs WorkspaceView::paintInputs() const
{
    // During a paint this hands out the values stored by paintEvent; at other times each call
    // looks them up afresh, so helpers such as stackRowRadius also work outside a paint.
    if (m_paintInputs)
        return *m_paintInputs;
    // The values are assigned by position and must keep the order of the fields in PaintInputs:
    // time, shapes, caption face, path, gap.
    return {wallTime(), DifferentiateWithoutColorSetting::enabled(), capsText(QString()),
            Settings::stackShowPath(), Settings::tilesGap()};
}

void WorkspaceView::paintEvent(QPaintEvent*)
{
    // The reset has to come first: paintInputs returns stored values when it finds some, and would
    // then carry over the time of an earlier paint.
    m_paintInputs.reset();
    m_paintInputs = paintInputs();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!shownKeys().isEmpty()) {
        // With tiles shown there are no buttons, so their rectangles and titles go together;
        // otherwise clicks and the accessibility elements would still find them.
        emptyHitRects.clear();
        emptyHitLabels.clear();
        drawStackRows(painter);
    } else {
        HitList hits;
        // drawButtonRow appends the titles straight to this member but the rectangles to the local
        // list. Without the clear, the titles would pile up from paint to paint and no longer
        // match the rectangles by index.
        emptyHitLabels.clear();
        drawEmptyState(painter, hits);
        emptyHitRects = hits;
    }
    // Painted after the rows, so that the breathing dots lie on top of the places drawRowStatus
    // left free for them.
    breathing.paint(painter);
    m_paintInputs.reset();
}

// MARK: stack rows

double WorkspaceView::stackRowRadius(const QRectF& row) const
{
    const double s = currentUIScale();
    const double gap = paintInputs().gap;
    // Only a row that starts exactly one gap in from the top left corner of the view gets a
    // rounded corner.
    if (row.topLeft() != QPointF(gap, gap))
        return 0;
    // The corner radius shrinks by the gap around the row and is then divided by the scale,
    // because the row is drawn with a scaled painter. At scale 1.5 and gap 6, 21 - 6 = 15 gives
    // 10. A gap wider than the radius gives 0.
    return std::max(0.0, std::round(14.0 * s) - gap) / s;
}

void WorkspaceView::drawStackRows(QPainter& painter)
{
    if (stackRows.isEmpty() || zen || preview)
        return;
    const double s = currentUIScale();
    for (qsizetype i = 0; i < stackRows.size(); ++i) {
        const auto& [row, key] = stackRows[i];
        // A key with a tile frame is open, so its tile lies between its own row and this one. The
        // first row has nothing above it.
        const bool aboveOpen = i > 0 && tileFrames.contains(stackRows[i - 1].second);
        painter.save();
        // The row's origin is in view points but its inside in logical ones, so the move comes
        // before the scaling. At scale 1.5 a row of 300 by 36 is drawn as 200 by 24.
        painter.translate(row.topLeft());
        painter.scale(s, s);
        drawStackRow(painter, key, i == 0, aboveOpen, tileFrames.contains(key),
                     QRectF(0, 0, row.width() / s, row.height() / s), stackRowRadius(row));
        painter.restore();
    }
    // The drop outline comes after all rows and outside their scaling, so that no later row covers
    // it and its rectangle can be used as stored.
    if (dragging && dropTarget) {
        for (const auto& [row, key] : std::as_const(stackRows)) {
            if (key != *dropTarget)
                continue;
            painter.setPen(QPen(ColorTheme::current().fg, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(row);
            break;
        }
    }
}

void WorkspaceView::drawStackRow(QPainter& painter, const QString& key, bool first, bool aboveOpen, bool open,
                                 const QRectF& rect, double radius)
{
    const auto known = sessions.constFind(key);
    // A row whose session is no longer known stays blank.
    if (known == sessions.cend())
        return;
    const ColorTheme theme = ColorTheme::current();
    const double s = currentUIScale();
    // While input is synchronised every row is highlighted, not just the focused one. Without a
    // focused tile the comparison is false for any key.
    const bool highlighted = focused == key || sync;
    const bool hovered = hoveredRow == key;

    painter.save();
    // A path clip makes every later fill slow; most rows have no rounded corner.
    if (radius > 0)
        painter.setClipPath(moduleCornerPath(false, rect, radius), Qt::IntersectClip);
    else
        painter.setClipRect(rect, Qt::IntersectClip);
    painter.fillRect(rect, highlighted ? theme.surface : theme.panel);
    if (aboveOpen) {
        // After scaling, this highlight is one view point high, and its top is rounded to a whole
        // point of the row so that it does not blur over two.
        painter.fillRect(QRectF(rect.left(), std::round(rect.top() * s) / s, rect.width(), 1 / s),
                         withAlpha(Qt::white, theme.dark ? 0.05 : 0.65));
    }
    drawModuleFrame(painter, first, rect, radius);
    if (!open)
        drawHorizontalSeam(painter, rect.left(), rect.bottom() - 2 / s, rect.width());
    const bool attached = attach && attach->terminal(key);
    drawRowStatus(painter, *known, attached, rect);
    // The details are drawn before the title because their left edge decides how much room it
    // gets. In a row starting at 0, a returned edge of 250 leaves 250 - 10 - 28 = 212 for the
    // title, and too little room gives a width of 0 instead of a negative one.
    const double right = drawRowDetails(painter, *known, groupOf(key), hovered, rect);
    const QString title = known->customName.value_or(known->defaultTitle());
    drawTextIn(painter,
               QRectF(rect.left() + 28, rect.center().y() - 8, std::max(0.0, right - 10 - rect.left() - 28), 16),
               title, mono(highlighted, 11.5), hovered || highlighted ? theme.fg : theme.sub);
    painter.restore();
}

void WorkspaceView::drawRowStatus(QPainter& painter, const Session& known, bool attached, const QRectF& rect) const
{
    const SessionStatus status = known.status();
    const bool works = status == SessionStatus::running || (status == SessionStatus::idle && known.hasRunningShell);
    // Only a session with a terminal here leaves its dot to the animation. One that runs without a
    // terminal in this application still gets a still dot.
    if (attached && works)
        return;  // the breathing dot stands there
    drawStatusDot(painter, status, attached, statusColor(status, attached, known.hasRunningShell),
                  paintInputs().differentiate,
                  QRectF(rect.left() + 12, rect.center().y() - 4, 8, 8));
}

double WorkspaceView::drawRowDetails(QPainter& painter, const Session& known, const std::optional<Group>& group,
                                     bool hovered, const QRectF& rect) const
{
    const ColorTheme theme = ColorTheme::current();
    const double midY = rect.center().y();
    // x is the right edge of the room still free. Each part below takes its width off it, so the
    // order of the blocks is the order on screen from right to left.
    double x = rect.right() - 10;
    if (hovered) {
        drawCloseIcon(painter, theme.sub, QRectF(x - 16, midY - 8, 16, 16));
        drawRenameIcon(painter, theme.sub, QRectF(rect.right() - 46, midY - 8, 16, 16));
        // The close icon covers 26 to 10 points from the right edge and the rename icon 46 to 30.
        // x ends up 54 points in, which leaves 8 between the icons and the age.
        x -= 44;
    }
    const QFont small = mono(false, 10.5);
    const PaintInputs inputs = paintInputs();
    const QString age = known.relativeAge(inputs.now);
    // Remembered at every draw, keyed by session. The map is mutable because this method is const.
    m_drawnAges.insert(known.id, age);
    x -= textWidth(small, age);
    drawTextAt(painter, QPointF(x, midY - 7), age, small, theme.muted);

    if (group && !group->name.isEmpty()) {
        // The group tag is fitted to at most a third of the row, so that a long name leaves room
        // for the path and the title.
        const CapsText tag = fitCaps(group->name, rect.width() / 3, inputs.caps);
        x -= tag.width() + 8;
        tag.draw(painter, QRectF(x, midY - 7, tag.width() + 1, 16), Qt::AlignLeft | Qt::AlignTop);
        painter.setPen(Qt::NoPen);
        painter.setBrush(swatchColor(*group));
        // The swatch is 6 wide and starts 11 left of the tag, which leaves 5 between them.
        painter.drawRoundedRect(QRectF(x - 11, midY - 3, 6, 6), 1.5, 1.5);
        x -= 11;
    }
    if (inputs.showPath) {
        // After the 28 point indent and a 16 point space, the path may take half of what is left
        // and the title keeps the rest. With the row at 0 and x at 344 that is (344 - 16 - 28) / 2
        // = 150. A path measuring 120 then starts at 344 - 120 - 16 = 208, which is also the edge
        // returned.
        const double max = std::max(0.0, (x - 16 - rect.left() - 28) / 2);
        const QString path = abbreviatePath(known.cwd, small, max);
        const double w = std::min(max, textWidth(small, path));
        drawTextIn(painter, QRectF(x - w - 16, midY - 7, w, 16), path, small, theme.muted);
        x = x - w - 16;
    }
    return x;
}

// MARK: empty states

WorkspaceView::EmptyState WorkspaceView::emptyState() const
{
    // The order of these tests matters. An error wins even when sessions are known, and an empty
    // list means the welcome page only after the first poll, since before that it just means
    // nothing has arrived. Automatic mode without any candidate falls through to the choose page.
    if (lastError)
        return EmptyState::error;
    if (!polled)
        return EmptyState::loading;
    if (sessions.isEmpty())
        return EmptyState::welcome;
    if (autoMode && !autoPool().isEmpty())
        return EmptyState::waiting;
    return EmptyState::choose;
}

void WorkspaceView::drawEmptyState(QPainter& painter, HitList& hits)
{
    const ColorTheme theme = ColorTheme::current();
    const double s = currentUIScale();
    // The area is the view in logical points because the painter is scaled below. At scale 1.5 a
    // view 1200 wide counts as 800.
    const QRectF area(0, 0, width() / s, height() / s);
    const double midX = area.center().x();
    const double midY = area.center().y();
    // The button actions are stored and outlive this paint, so they hold a guarded pointer and do
    // nothing once the view is gone.
    const QPointer<WorkspaceView> self(this);
    painter.save();
    painter.scale(s, s);
    switch (emptyState()) {
    case EmptyState::loading:
        drawTextCentred(painter, midX, midY - 16, localized("Lade Sessions …"), mono(false, 12), theme.muted);
        break;
    case EmptyState::error: {
        drawTextCentred(painter, midX, midY - 16, localized("Sessions können nicht geladen werden"), mono(false, 12),
                        theme.error);
        // Read without a check because emptyState returns error only while lastError is set.
        drawTextCentred(painter, midX, midY + 4, *lastError, mono(false, 11), withAlpha(theme.error, 0.7));
        QList<EmptyStateButton> buttons{{localized("Erneut prüfen"), true, [self] {
                                             if (self && self->onRecheckCLI)
                                                 self->onRecheckCLI();
                                         }}};
        // The install command and the documentation are offered only when the program itself was
        // not found; checking again is offered for every error and stays the primary button.
        if (lastErrorIsMissingBinary) {
            buttons.append({localized("Installationsbefehl kopieren"), false, [self] {
                                if (self)
                                    self->copyInstallCommand();
                            }});
            buttons.append({localized("Doku öffnen"), false, [self] {
                                if (self)
                                    self->openSetupDocs();
                            }});
        }
        drawButtonRow(painter, buttons, hits, midX, midY + 26);
        break;
    }
    case EmptyState::waiting:
        drawTextCentred(painter, midX, midY - 16, localized("Gerade wartet keine Session"), mono(false, 12),
                        theme.muted);
        drawTextCentred(painter, midX, midY + 4,
                        localized("Auto-Modus: Kacheln erscheinen, sobald Claude etwas von dir will"),
                        mono(false, 11), withAlpha(theme.muted, 0.7));
        break;
    case EmptyState::choose:
        drawTextCentred(painter, midX, midY - 16, localized("Session im Baum wählen"), mono(false, 12), theme.muted);
        drawTextCentred(painter, midX, midY + 4, selectionHint(), mono(false, 11), withAlpha(theme.muted, 0.7));
        break;
    case EmptyState::welcome: drawWelcome(painter, area, hits); break;
    }
    painter.restore();
}

QString WorkspaceView::selectionHint() const
{
    const QString several = modifierName(Qt::ControlModifier);
    const QString range = modifierName(Qt::ShiftModifier);
    // The hint names the help key only while one is bound.
    if (const std::optional<QString> help = HotkeyAction(HotkeyAction::showHelp).hotkey())
        return localized("%1-Klick für mehrere · %2-Klick Bereich · Gruppe = alle · %3 Hilfe").arg(several, range, *help);
    return localized("%1-Klick für mehrere · %2-Klick Bereich · Gruppe = alle").arg(several, range);
}

std::optional<QString> WorkspaceView::otherTerminalsNote() const
{
    if (otherInteractiveCount < 1)
        return std::nullopt;
    return localizedCount(QT_TR_N_NOOP("%n Claude-Sessions laufen interaktiv in anderen Terminals"), otherInteractiveCount);
}

EmptyStateButton WorkspaceView::languageButton(Settings::Language language)
{
    const bool german = language == Settings::Language::de;
    const QPointer<WorkspaceView> self(this);
    // The names are not translated, so that each can be read by those who speak it. The flag and
    // the blanks after it are cut off again in emptyStateElements.
    return {german ? u"🇩🇪  Deutsch"_qs : u"🇬🇧  English"_qs, false, [self, language] {
                if (self && self->onPickLanguage)
                    self->onPickLanguage(language);
            }};
}

void WorkspaceView::drawWelcome(QPainter& painter, const QRectF& area, HitList& hits)
{
    const ColorTheme theme = ColorTheme::current();
    const double midX = area.center().x();
    const double midY = area.center().y();
    const QFont titleFont = mono(true, 13);
    const QFont tipKey = mono(true, 11);
    const QFont tipText = mono(false, 11);
    const QFont noteFont = mono(false, 11);

    QList<std::pair<QString, QString>> tips{{newSessionKeys(), localized("sucht Projekt oder Ordner")},
                                            {newSessionHereKeys(), localized("zweite Session im selben Ordner")}};
    if (const std::optional<QString> help = HotkeyAction(HotkeyAction::showHelp).hotkey())
        tips.append({*help, localized("alle Kürzel")});
    const std::optional<QString> note = otherTerminalsNote();
    QList<Settings::Language> languages;
    // The language row appears only while the settings hold no language, so a choice once stored
    // removes it.
    if (!quenmarSettingsDefaults().value(u"language"_qs).isValid())
        languages = {Settings::Language::de, Settings::Language::en};
    const double languageRow = languages.isEmpty() ? 0 : 56;

    const double titleHeight = textHeight(titleFont);
    // This sum has to match the steps y takes below, or the page is no longer centred: 20 per tip,
    // the title and 16 under it, a button 32 high and 28 under that. With three tips it is the
    // title height plus 136. The language row counts 56, its 32 high buttons and 24 below them.
    double content = 20.0 * double(tips.size()) + titleHeight + 16 + 32 + 28;
    if (note)
        content += textHeight(noteFont) + 12;
    double y = midY - (content + languageRow) / 2;

    if (!languages.isEmpty()) {
        QList<EmptyStateButton> buttons;
        for (Settings::Language language : languages)
            buttons << languageButton(language);
        // Drawn first, so its buttons also come first in the hit list and in the order a screen
        // reader gets them.
        drawButtonRow(painter, buttons, hits, midX, y);
        y += 56;
    }
    drawTextCentred(painter, midX, y, localized("Erste Session starten"), titleFont, theme.fg);
    y += titleHeight + 16;
    const QPointer<WorkspaceView> self(this);
    drawButtonRow(painter,
                  {{localized("Neue Session starten  %1").arg(newSessionKeys()), true,
                    [self] {
                        if (self && self->onEmptyClick)
                            self->onEmptyClick();
                    }}},
                  hits, midX, y);
    // The button's height of 32 and the 28 below it, as counted in the content height.
    y += 60;
    for (const auto& [key, text] : tips) {
        const QString keyPart = key + u"  "_qs;
        // Key and text use different fonts, so they are measured apart and each line is centred by
        // itself. With 30 and 100 wide around 200, the key starts at 135 and the text at 165.
        const double width = textWidth(tipKey, keyPart) + textWidth(tipText, text);
        const double x = midX - width / 2;
        drawTextAt(painter, QPointF(x, y), keyPart, tipKey, theme.fg);
        drawTextAt(painter, QPointF(x + textWidth(tipKey, keyPart), y), text, tipText, withAlpha(theme.muted, 0.75));
        y += 20;
    }
    if (note) {
        y += 12;
        drawTextCentred(painter, midX, y, *note, noteFont, withAlpha(theme.muted, 0.55));
    }
}

QList<QRectF> WorkspaceView::buttonRowRects(const QList<double>& labelWidths, double centreX, double top)
{
    // An empty row has no gaps rather than minus one. Labels 60 and 100 wide give 8 + 92 + 132 =
    // 232, so around 200 the caps run from 84 to 176 and from 184 to 316.
    double total = 8.0 * double(std::max<qsizetype>(0, labelWidths.size() - 1));
    for (double w : labelWidths)
        total += w + 32;
    double x = centreX - total / 2;
    QList<QRectF> rects;
    for (double w : labelWidths) {
        rects << QRectF(x, top, w + 32, 32);
        x += w + 32 + 8;
    }
    return rects;
}

void WorkspaceView::drawButtonRow(QPainter& painter, const QList<EmptyStateButton>& buttons, HitList& hits,
                                  double centreX, double top)
{
    const QFont font = mono(true, 11.5);
    QList<double> widths;
    for (const EmptyStateButton& button : buttons)
        widths << textWidth(font, button.title);
    const QList<QRectF> caps = buttonRowRects(widths, centreX, top);
    const double s = currentUIScale();
    const ColorTheme theme = ColorTheme::current();
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const EmptyStateButton& button = buttons[i];
        const KeyRole role = button.primary ? KeyRole::primary : KeyRole::neutral;
        // The label is centred on the face that drawKeyCap returns, while clicks count on the
        // whole cap.
        const QRectF face =
            drawKeyCap(painter, false, button.primary ? std::optional(theme.accent) : std::nullopt, caps[i]);
        drawTextAt(painter, QPointF(face.center().x() - widths[i] / 2, face.center().y() - textHeight(font) / 2 + 1),
                   button.title, font, textColor(role));
        const QRectF cap = caps[i];
        // Hit rectangles are kept in view points but the caps are laid out in logical ones, hence
        // the scale: at 1.5 a cap at 84, 100 sized 92 by 32 is hit at 126, 150 sized 138 by 48.
        hits.append({QRectF(cap.x() * s, cap.y() * s, cap.width() * s, cap.height() * s), button.action});
        // Added in the same step as the rectangle, because emptyStateElements pairs the two lists
        // by index.
        emptyHitLabels.append(button.title);
    }
}

void WorkspaceView::copyInstallCommand()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(claudeInstallCommand());
}

void WorkspaceView::openSetupDocs()
{
    QDesktopServices::openUrl(claudeSetupDocsURL());
}

}  // namespace quenmar
