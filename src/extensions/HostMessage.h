#pragma once

#include "extensions/JSONValue.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <map>
#include <variant>

namespace quenmar {

// One line from the application to an extension host.
struct HostMessage {
    struct Hello {
        std::int64_t api = 0;
        QString name;
        QString dir;
        QString storageDir;
        std::map<QString, JSONValue> config;
        QString locale;
        QList<JSONValue> sessions;
        bool operator==(const Hello&) const = default;
    };
    struct Event {
        QString name;
        JSONValue data;
        bool operator==(const Event&) const = default;
    };
    struct Result {
        std::int64_t id = 0;
        std::int32_t status = 0;
        QString stdoutText;
        QString stderrText;
        bool operator==(const Result&) const = default;
    };
    struct Ping {
        std::int64_t id = 0;
        bool operator==(const Ping&) const = default;
    };
    struct Shutdown {
        bool operator==(const Shutdown&) const = default;
    };

    std::variant<Hello, Event, Result, Ping, Shutdown> value;

    // Compact JSON on one line with slashes left as they are, followed by a
    // line feed; "{}" stands in for an object that cannot be written.
    QByteArray encodedLine() const;

    bool operator==(const HostMessage&) const = default;
};

}  // namespace quenmar
