#pragma once

#include "model/Settings.h"

#include <QLocale>
#include <QString>
#include <QStringList>

namespace quenmar {

// The interface language. German is the source language, so German needs no
// translation; English comes from the translation compiled into the program.
class Localization {
public:
    using Language = Settings::Language;

    // Takes effect for every later lookup; texts already built stay as they are.
    static void apply(Language language);

    // The language the system's preferred languages lead to: the first of
    // them the program carries, else German.
    static Language systemChoice(const QStringList& preferredLanguages);

    // The locale for dates and numbers shown to the user.
    static QLocale locale();
    // The system's locale where it speaks the language of the texts, else
    // that language's own: a month is never named in English inside German.
    static QLocale formatsFor(const QLocale& system, const QString& code);
    // "de" or "en": the language texts are shown in now.
    static QString languageCode();
};

}  // namespace quenmar
