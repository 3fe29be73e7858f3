#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quenmar {

// A text for the interface that is kept, not shown at once (an extension's
// problem, why its process ended): its German key and the values for its
// placeholders, put into the interface's language each time it is shown, so
// it follows a language chosen after it was found. Values and a text from
// outside (a program's own message) are shown as they stand.
class DeferredText {
public:
    DeferredText() = default;
    // A text from outside, shown as it stands; implicit, as it is the most
    // common kind.
    DeferredText(QString verbatim);
    // `germanText` marked with QT_TR_NOOP; `values` fill "%1", "%2" … in order.
    static DeferredText translated(const char* germanText, QStringList values = {});

    // Adds a text from outside after the translated part (": " and a line
    // the process printed).
    DeferredText followedBy(const QString& tail) const;

    QString shown() const;

    bool operator==(const DeferredText&) const = default;

private:
    QByteArray m_key;
    QStringList m_values;
    QString m_text;  // the whole text without a key, else what follows it
};

}  // namespace quenmar
