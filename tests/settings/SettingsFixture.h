#pragma once

#include "model/SettingsDefaults.h"

#include "support/EventLoopWait.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>

namespace quenmar::test {

// A fresh profile whose settings file every accessor uses.
class SettingsFixture : public ::testing::Test {
protected:
    QString file() const { return QString::fromStdString((m_home.configHome() / "test.json").string()); }
    void store(const QString& key, const QVariant& value) { m_store->setValue(key, value); }
    QVariant stored(const QString& key) const { return m_store->value(key); }
    // Runs what is queued on the main thread now, the after-change steps
    // among it.
    static void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    TempHome m_home;
    std::unique_ptr<SettingsDefaults> m_store = std::make_unique<SettingsDefaults>(file());
    SettingsDefaults::Redirect m_redirect{*m_store};
};

}  // namespace quenmar::test
