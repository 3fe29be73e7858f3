#include "ui/Localization.h"

#include <QCoreApplication>
#include <QTranslator>

#include <memory>

namespace quenmar {

namespace {

struct State {
    std::unique_ptr<QTranslator> translator;
    std::optional<QLocale> locale;
};

State& state()
{
    static State current;
    return current;
}

bool installEnglish()
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral(":/translations/quenmar_en.qm")))
        return false;
    QCoreApplication::installTranslator(translator.get());
    state().translator = std::move(translator);
    return true;
}

}  // namespace

Localization::Language Localization::systemChoice(const QStringList& preferredLanguages)
{
    for (const QString& language : preferredLanguages) {
        if (language == QLatin1StringView("de") || language.startsWith(QLatin1StringView("de-")) ||
            language.startsWith(QLatin1StringView("de_")))
            return Language::de;
        if (language == QLatin1StringView("en") || language.startsWith(QLatin1StringView("en-")) ||
            language.startsWith(QLatin1StringView("en_")))
            return Language::en;
    }
    return Language::de;
}

void Localization::apply(Language language)
{
    State& current = state();
    if (current.translator) {
        QCoreApplication::removeTranslator(current.translator.get());
        current.translator.reset();
    }
    if (language == Language::de) {
        current.locale = QLocale(QStringLiteral("de"));
        return;
    }
    if (language == Language::en && installEnglish()) {
        current.locale = QLocale(QStringLiteral("en"));
        return;
    }
    const QLocale system = QLocale::system();
    if (systemChoice(system.uiLanguages()) == Language::en)
        installEnglish();
    current.locale = system;
}

QLocale Localization::locale()
{
    return state().locale.value_or(QLocale::system());
}

QString Localization::languageCode()
{
    return state().translator ? QStringLiteral("en") : QStringLiteral("de");
}

}  // namespace quenmar
