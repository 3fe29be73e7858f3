#pragma once

#include <QException>
#include <QString>

namespace quenmar {

// A failed local-model request as a future's exception, carrying the one
// text shown for it.
class LocalModelFailure : public QException {
public:
    explicit LocalModelFailure(QString text) : m_text(std::move(text)) {}

    const QString& text() const { return m_text; }

    void raise() const override { throw *this; }
    LocalModelFailure* clone() const override { return new LocalModelFailure(*this); }

private:
    QString m_text;
};

}  // namespace quenmar
