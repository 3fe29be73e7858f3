#pragma once

#include <QObject>

struct _GSettings;

namespace quenmar {

// The desktop's reduce-motion preference: GNOME's "enable-animations" where
// its schema is installed; elsewhere motion is never reduced.
class ReduceMotionSetting : public QObject {
    Q_OBJECT
public:
    explicit ReduceMotionSetting(QObject* parent = nullptr);
    ~ReduceMotionSetting() override;

    bool available() const { return m_settings != nullptr; }
    bool reduceMotion() const;

signals:
    // The desktop reported a change of its animation setting; whether the
    // value really changed is for the reader to decide.
    void changed();

private:
    _GSettings* m_settings = nullptr;
    unsigned long m_handler = 0;
};

}  // namespace quenmar
