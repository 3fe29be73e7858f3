#pragma once

#include "support/BackgroundProcess.h"

#include <memory>
#include <string>

namespace quenmar::test {

// A private Xvfb on a display number it picks itself, ready once a client
// has connected to it. The number Xvfb reports is not always reachable at
// once: while other tests' servers start and end beside it, the first
// connections to a number just given up can fail. Such a server is waited
// for a while, then replaced by a new one.
class VirtualDisplay {
public:
    explicit VirtualDisplay(const std::string& screen);

    // ":<number>", empty when no server came up.
    const std::string& name() const { return m_name; }

private:
    std::unique_ptr<BackgroundProcess> m_server;
    std::string m_name;
};

}  // namespace quenmar::test
