#include "settings/SettingsButtons.h"

#include "ui/ColorTheme.h"
#include "ui/InstrumentKeyStyle.h"
#include "ui/KeyboardFocusRing.h"
#include "ui/ThemeNotifier.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>

#include <cmath>

namespace quenmar {

namespace {

// A key cap whose label is a pictogram instead of text.
class IconKey : public InstrumentKeyStyle {
public:
    explicit IconKey(Pictogram icon) : InstrumentKeyStyle(QString(), KeyRole::neutral, true), m_icon(std::move(icon))
    {
        connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { updateGeometry(); });
    }

    QSize sizeHint() const override
    {
        const double s = currentUIScale();
        const QSize cap = InstrumentKeyStyle::sizeHint();
        return {std::max(cap.width(), static_cast<int>(std::round(22 * s)) + 8),
                std::max(cap.height(), static_cast<int>(std::round(16 * s)))};
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        InstrumentKeyStyle::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double s = currentUIScale();
        const QRectF label = labelRect();
        const QRectF frame(label.center().x() - 11 * s, label.center().y() - 8 * s, 22 * s, 16 * s);
        // The pictogram keeps its proportions inside the frame.
        const double side = std::min(frame.width(), frame.height());
        m_icon(painter, labelColor(), QRectF(frame.center().x() - side / 2, frame.top(), side, side));
    }

private:
    Pictogram m_icon;
};

QAbstractButton* withAction(QAbstractButton* button, std::function<void()> action)
{
    button->setFocusPolicy(Qt::StrongFocus);
    KeyboardFocusRing::attach(button);
    QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] {
        if (action)
            action();
    });
    return button;
}

}  // namespace

QAbstractButton* settingsKeyButton(const QString& title, std::function<void()> action)
{
    return withAction(new InstrumentKeyStyle(title, KeyRole::neutral, true), std::move(action));
}

QAbstractButton* settingsIconButton(Pictogram icon, const QString& help, std::function<void()> action)
{
    auto* button = new IconKey(std::move(icon));
    button->setToolTip(help);
    button->setAccessibleName(help);
    return withAction(button, std::move(action));
}

SettingsFileDrop* SettingsFileDrop::attach(QWidget* target, Handler handler)
{
    return new SettingsFileDrop(target, std::move(handler));
}

SettingsFileDrop::SettingsFileDrop(QWidget* target, Handler handler) : QObject(target), m_handler(std::move(handler))
{
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

bool SettingsFileDrop::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (!drag->mimeData()->hasUrls())
            return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QList<QUrl> urls = drop->mimeData()->urls();
        const bool taken = !urls.isEmpty() && m_handler && m_handler(urls);
        if (taken)
            drop->acceptProposedAction();
        else
            drop->ignore();
        return true;
    }
    default: return QObject::eventFilter(watched, event);
    }
}

}  // namespace quenmar
