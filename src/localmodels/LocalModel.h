#pragma once

#include "model/LocalModelRef.h"

#include <QHashFunctions>
#include <QString>

#include <cstdint>
#include <optional>

namespace quenmar {

// One model as a provider lists it.
struct LocalModel {
    LocalProviderKind provider = LocalProviderKind::ollama;
    QString name;
    std::optional<std::int64_t> size;  // bytes, when the provider tells
    QString detail;                    // one line for display, may be empty
    bool canRemove = false;
    bool downloading = false;

    LocalModelRef ref() const { return {provider, name}; }
    // Its identity in lists: the reference's text form.
    QString id() const { return ref().id(); }

    bool operator==(const LocalModel&) const = default;
};

inline size_t qHash(const LocalModel& model, size_t seed = 0)
{
    return qHashMulti(seed, providerName(model.provider), model.name, model.size.has_value(),
                      model.size.value_or(0), model.detail, model.canRemove, model.downloading);
}

}  // namespace quenmar
