#pragma once

#include <QObject>
#include <QString>

namespace quenmar {

// Speaks short texts to assistive technology. Qt has no announcement event
// before 6.8, so the text becomes the name of a notification element that
// shows itself anew for each text; over AT-SPI a screen reader speaks such a
// notification even while another application has the focus.
class ScreenReaderAnnouncer : public QObject {
    Q_OBJECT
public:
    explicit ScreenReaderAnnouncer(QObject* parent = nullptr);

    void announce(const QString& text);
    const QString& lastText() const { return m_text; }

    static ScreenReaderAnnouncer& shared();

private:
    QString m_text;
};

}  // namespace quenmar
