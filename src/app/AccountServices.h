#pragma once

#include "platform/ProcessRunner.h"

#include <QWidget>

namespace quenmar {



// Accounts and usage for the delegate: started once the agent is known,
// shown in every window's bar.
class AccountServices {
public:
    virtual ~AccountServices() = default;
    virtual void start() {}
    virtual void stop() {}
    virtual void showAccounts(QWidget* /*bar*/) {}
    virtual void showUsage(QWidget* /*bar*/) {}
};

}  // namespace quenmar
