#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QWidget;

namespace quenmar {

class Clock;
class Debounce;

// What a text field of the settings overlay does with what was typed into
// it. Typed text may wait, for a pause or for the user, before it is handed
// on; Return hands it on at once instead of closing the overlay, and a field
// that holds a setting also hands it on when the keyboard leaves the field
// and when the overlay closes or is built again, so nothing typed is lost.
class FieldCommit : public QObject {
    Q_OBJECT
public:
    enum class Leave { keep, commit };

    // The pause after which a setting's typed text is handed on.
    static constexpr double typingPause = 0.7;

    // Attached to `field`, the widget that takes the keyboard, which owns
    // it. `pending` tells whether typed text waits; `commit` hands it on.
    static FieldCommit* attach(QWidget* field, std::function<bool()> pending, std::function<void()> commit,
                               Leave leave);
    // Return runs at once what `debounce` waits to do after the typing.
    static FieldCommit* flushing(QWidget* field, Debounce& debounce);
    // For a field that holds a setting: a keystroke changes only the field;
    // its text goes to `commit` once the typing pauses for `typingPause` on
    // `clock`, or earlier on Return, on leaving and on closing. Text put in
    // from elsewhere (a drop, a chooser) drops what was waiting.
    static FieldCommit* typed(QLineEdit* field, const Clock& clock, std::function<void(const QString&)> commit);
    // For a field whose half-typed text must not count (a path, a command):
    // its text goes to `commit` only on Return, on leaving and on closing,
    // never after a pause.
    static FieldCommit* held(QLineEdit* field, std::function<void(const QString&)> commit);
    // The commit of this widget, when it is a field that has one.
    static FieldCommit* of(const QWidget* widget);
    // Hands on what waits in every field below `root` that commits when left.
    static void commitAll(const QWidget* root);

    ~FieldCommit() override;

    bool pending() const { return m_pending(); }
    // Hands on what waits; true when something did.
    bool commit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FieldCommit(QWidget* field, Leave leave);

    std::function<bool()> m_pending;
    std::function<void()> m_commit;
    Leave m_leave;
    // Keeps the typed text until it is handed on; text put in from elsewhere drops it.
    void followTyping(QLineEdit* field, std::function<void(const QString&)> typed, std::function<void()> dropped);

    // The typed text's wait, for `typed` fields.
    std::unique_ptr<Debounce> m_pause;
    QString m_typed;
    // What a `held` field waits to hand on.
    std::optional<QString> m_held;
};

}  // namespace quenmar
