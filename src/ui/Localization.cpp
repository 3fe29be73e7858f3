#include "ui/Localization.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>
#include <vector>

namespace quenmar {

namespace {

struct State {
    std::vector<std::unique_ptr<QTranslator>> translators;
    std::optional<QLocale> locale;
    QString code = QStringLiteral("de");
};

State& state()
{
    static State current;
    return current;
}

bool install(std::unique_ptr<QTranslator> translator, bool loaded)
{
    if (!loaded)
        return false;
    QCoreApplication::installTranslator(translator.get());
    state().translators.push_back(std::move(translator));
    return true;
}

bool installOwn(const QString& code)
{
    auto translator = std::make_unique<QTranslator>();
    const bool loaded = translator->load(QStringLiteral(":/translations/quenmar_%1.qm").arg(code));
    return install(std::move(translator), loaded);
}

// Qt's own texts, key names aside: the interface names keys as the desktop's
// shortcuts do ("Ctrl+Shift+O"), in either language, where Qt's German table
// would say "Strg+Umschalt+O".
class QtTexts : public QTranslator {
public:
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override
    {
        if (qstrcmp(context, "QShortcut") == 0)
            return {};
        return QTranslator::translate(context, sourceText, disambiguation, n);
    }
};

// Qt's own texts (the folder chooser's buttons and labels, its network
// errors) in the interface's language, where the system carries them; Qt
// brings English itself.
void installQt(const QString& code)
{
    if (code == QLatin1StringView("en"))
        return;
    auto translator = std::make_unique<QtTexts>();
    const bool loaded = translator->load(QLocale(code), QStringLiteral("qtbase"), QStringLiteral("_"),
                                         QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    install(std::move(translator), loaded);
}

// German is the source language: its own table only holds the plural forms
// of counted texts.
bool installLanguage(Localization::Language language)
{
    const QString code = language == Localization::Language::en ? QStringLiteral("en") : QStringLiteral("de");
    if (!installOwn(code))
        return false;
    installQt(code);
    state().code = code;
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
    for (const auto& translator : current.translators)
        QCoreApplication::removeTranslator(translator.get());
    current.translators.clear();
    current.code = QStringLiteral("de");
    if (language != Language::system && installLanguage(language)) {
        current.locale = QLocale(current.code);
        return;
    }
    const QLocale system = QLocale::system();
    installLanguage(systemChoice(system.uiLanguages()));
    current.locale = formatsFor(system, current.code);
}

QLocale Localization::formatsFor(const QLocale& system, const QString& code)
{
    const QLocale language(code);
    return system.language() == language.language() ? system : language;
}

QLocale Localization::locale()
{
    return state().locale.value_or(QLocale::system());
}

QString Localization::languageCode()
{
    return state().code;
}

}  // namespace quenmar
