#pragma once

#include "ui/ElidingLineEdit.h"

#include <functional>

namespace quenmar {

class InstrumentWell;

// The one-line field for a folder path, a project name or a filter text in
// sheets and overlays. Tab, Return and the up and down arrows go to the
// sheet's actions instead of moving the focus or the cursor (and count as
// handled even when the action does nothing); a pasted or typed line break
// is removed, not replaced. Escape and shortcuts pass on to the overlay.
// A field among others (the settings) leaves Tab to move the keyboard on,
// unless it has something to complete.
class PathField : public ElidingLineEdit {
    Q_OBJECT
public:
    explicit PathField(const QString& placeholder, double size = 13, bool autofocus = false,
                       QWidget* parent = nullptr);

    std::function<void()> onTab;
    // Without `onTab`: Tab completes the text when this can (true), and
    // otherwise moves the keyboard on, as from any other field.
    std::function<bool()> completeOnTab;
    std::function<void()> onSubmit;
    std::function<void(int step)> onMove;
    std::function<void(bool focused)> onFocus;

    bool focused() const { return m_focused; }

    // Replaces the text and puts the cursor at its end; the same text
    // changes nothing, not even the cursor.
    void setPathText(const QString& text);

    // The field in the drawing kit's well, which shows the field's focus.
    InstrumentWell* inWell();

    static QString withoutLineBreaks(const QString& text);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void restyle();
    void reportFocus(bool focused);

    double m_size;
    bool m_autofocus;
    bool m_focused = false;
    InstrumentWell* m_well = nullptr;
};

}  // namespace quenmar
