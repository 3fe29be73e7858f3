/*
 * Converts usage samples to and from the history's JSON lines. Writing leaves validation aside;
 * reading checks the document, then the time, then the remaining fields, and gives either a
 * complete sample or an error.
 */
#include "accounts/UsageSample.h"

#include "accounts/JsonFields.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace quenmar {

using namespace jsonfields;

UsageSample UsageSample::of(const QString& account, const CachedUsage& figures)
{
    // Positional, so the values must follow the order in which the struct declares its fields.
    return UsageSample{epochs::toUnixSeconds(figures.at), account, figures.figures.session, figures.figures.weekly,
                       figures.figures.fable};
}

QByteArray UsageSample::toJsonLine() const
{
    // The order of insertion does not matter: QJsonObject sorts its keys, and `UsageLineReader`
    // relies on the resulting order of account, fable, session, t, weekly.
    QJsonObject object{{QStringLiteral("t"), t}, {QStringLiteral("account"), account}};
    putWholeNumber(object, QStringLiteral("session"), session);
    putWholeNumber(object, QStringLiteral("weekly"), weekly);
    putWholeNumber(object, QStringLiteral("fable"), fable);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

Result<UsageSample> UsageSample::fromJson(const QByteArray& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return failure("Keine Nutzungsprobe");
    const QJsonObject object = document.object();
    const QJsonValue t = object.value(QStringLiteral("t"));
    // A time given as text is refused, not converted.
    if (!t.isDouble())
        return failure("Nutzungsprobe ohne „t“");
    FieldReader read(object);
    UsageSample sample{t.toDouble(), read.requiredString(QStringLiteral("account")),
                       read.wholeNumber(QStringLiteral("session")), read.wholeNumber(QStringLiteral("weekly")),
                       read.wholeNumber(QStringLiteral("fable"))};
    // Asked once after all the fields are read, so a sample with a bad field never gets out.
    if (read.error())
        return std::unexpected(*read.error());
    return sample;
}

}  // namespace quenmar
