#pragma once

#include "model/LocalModelRef.h"
#include "model/PiModelChoice.h"

#include <QString>

#include <array>
#include <optional>

namespace quenmar {

// A function of the application that may use a local model, with its
// `local.feature.<raw>.*` settings.
class LocalFeature {
public:
    enum Case { quickStart, piSession, sessionTitle };

    constexpr LocalFeature(Case value) : m_case(value) {}
    // Only the exact raw values name a feature.
    static std::optional<LocalFeature> fromRaw(const QString& raw);
    static constexpr std::array<Case, 3> all{quickStart, piSession, sessionTitle};

    Case value() const { return m_case; }
    QString raw() const;
    QString title() const;
    QString detail() const;
    QString noModelLabel() const;
    // The model the settings page recommends, if any.
    std::optional<LocalModelRef> recommendedModel() const;

    QString enabledKey() const;
    QString modelKey() const;
    bool isEnabled() const;
    QString modelID() const;
    void setEnabled(bool enabled) const;
    void setModelID(const QString& id) const;

    // The model the feature uses: switched on, a valid reference, its
    // provider switched on. Read afresh every time.
    std::optional<LocalModelRef> configuredModel() const;
    // Seconds one chat request of the feature may take.
    double chatTimeout() const;
    // For Pi sessions the word "pi" stands for Pi's own default model.
    static PiModelChoice piSessionModel();

    bool operator==(const LocalFeature&) const = default;

private:
    Case m_case;
};

}  // namespace quenmar
