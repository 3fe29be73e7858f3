#pragma once

#include "extensions/JSONValue.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

namespace quenmar {

struct PanelParse;

// One line from an extension host to the application.
struct ExtensionMessage {
    struct Pong {
        std::int64_t id = 0;
        bool operator==(const Pong&) const = default;
    };
    struct Panel {
        std::optional<JSONValue> tree;
        std::optional<QString> dock;
        // The tree parsed by the reader thread, which then keeps only an
        // empty tree in its place; absent when the receiver is to parse.
        std::shared_ptr<const PanelParse> parsed;
        bool operator==(const Panel&) const = default;
    };
    struct Status {
        std::optional<JSONValue> item;
        bool operator==(const Status&) const = default;
    };
    struct Palette {
        std::optional<JSONValue> items;
        bool operator==(const Palette&) const = default;
    };
    struct Footer {
        std::optional<JSONValue> items;
        bool operator==(const Footer&) const = default;
    };
    struct Run {
        std::int64_t id = 0;
        QStringList argv;
        bool operator==(const Run&) const = default;
    };
    struct Secret {
        std::int64_t id = 0;
        QString op;
        QString key;
        std::optional<QString> value;
        bool operator==(const Secret&) const = default;
    };
    struct Log {
        QString level;
        QString text;
        bool operator==(const Log&) const = default;
    };
    struct Ready {
        bool operator==(const Ready&) const = default;
    };

    std::variant<Pong, Panel, Status, Palette, Footer, Run, Secret, Log, Ready> value;

    // The message in one line (without its line feed), or nothing when the
    // line is no JSON object, has no text "t", names no known kind exactly or
    // lacks what that kind needs. No side effects; any thread.
    static std::optional<ExtensionMessage> decode(QByteArrayView line);

    bool operator==(const ExtensionMessage&) const = default;
};

}  // namespace quenmar
