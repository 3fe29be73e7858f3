#pragma once

#include <QString>
#include <QStringList>

namespace quenmar {

// One model of the Ollama library search; its identity in lists is the name.
struct OllamaSearchHit {
    QString name;
    QString summary;
    QStringList tags;  // size tags such as "1.7b", in page order

    QString id() const { return name; }
    bool operator==(const OllamaSearchHit&) const = default;
};

}  // namespace quenmar
