#pragma once

#include "ui/KeyRole.h"
#include "ui/PictogramKey.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QAbstractButton;
class QWidget;

namespace quenmar {

// The push buttons of the settings pages: a compact neutral key cap with the
// focus ring while it has the keyboard.
// A key cap labelled `title`, shown as given.
QAbstractButton* settingsKeyButton(const QString& title, std::function<void()> action,
                                   KeyRole role = KeyRole::neutral);

// A key cap around a pictogram of `ui/Icons`, in a frame 22 × 16 × the
// interface scale, with `help` as its tool tip.
using Pictogram = PictogramKey::Pictogram;
QAbstractButton* settingsIconButton(Pictogram icon, const QString& help, std::function<void()> action);

// Makes `target` take dropped files: the handler gets the dropped addresses
// in their order and says whether it took one, which is the drop's outcome.
// Nothing is drawn while a drag hovers.
class SettingsFileDrop : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<bool(const QList<QUrl>&)>;
    static SettingsFileDrop* attach(QWidget* target, Handler handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SettingsFileDrop(QWidget* target, Handler handler);

    Handler m_handler;
};

}  // namespace quenmar
