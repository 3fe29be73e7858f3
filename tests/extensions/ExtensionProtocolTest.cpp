/*
 * Checks both directions of the line protocol between the application and an extension. Received
 * lines go through a table that pairs raw text with the expected message or with none, compared as
 * whole values. Outgoing messages are encoded and mostly parsed back with Qt's JSON classes, so
 * member order does not matter there. Where parsing would hide a difference, the bytes are
 * compared directly.
 */
#include "extensions/ExtensionMessage.h"
#include "extensions/HostMessage.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace quenmar;
using M = ExtensionMessage;

namespace {

// An empty `expected` means that the line is refused as a whole, not that it decodes to a message
// without content.
struct DecodeCase {
    const char* line;
    std::optional<ExtensionMessage> expected;
};

void PrintTo(const DecodeCase& c, std::ostream* out)
{
    *out << c.line;
}

class DecodeLine : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeLine, GivesTheMessageOrNone)
{
    EXPECT_EQ(ExtensionMessage::decode(GetParam().line), GetParam().expected);
}

// The text must be valid JSON, because the optional is dereferenced without a check.
JSONValue json(const char* text)
{
    return *JSONValue::decode(text);
}

// A wrong kind in an optional member is treated as if it were absent: dock 7 gives no dock and
// level 5 gives info. A required member that is missing or of the wrong kind refuses the line. An
// id may be written as 3.0 but not as 3.5 or 1e15. A null tree equals a missing one, and the value
// of t must match exactly, including case and spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeLine,
    ::testing::Values(
        DecodeCase{R"({"t":"ready","x":1})", M{M::Ready{}}},
        DecodeCase{R"({"t":"pong","id":3.0})", M{M::Pong{3}}},
        DecodeCase{R"({"t":"pong","id":"3"})", std::nullopt},
        DecodeCase{R"({"t":"pong","id":3.5})", std::nullopt},
        DecodeCase{R"({"t":"pong","id":1e15})", std::nullopt},
        DecodeCase{R"({"t":"pong"})", std::nullopt},
        DecodeCase{R"({"t":"panel","tree":null})", M{M::Panel{}}},
        DecodeCase{R"({"t":"panel","dock":7,"tree":{}})", M{M::Panel{json("{}"), std::nullopt}}},
        DecodeCase{R"({"t":"panel","dock":"left","tree":[1]})", M{M::Panel{json("[1]"), "left"}}},
        DecodeCase{R"({"t":"status"})", M{M::Status{}}},
        DecodeCase{R"({"t":"status","item":{"text":"a"}})", M{M::Status{json(R"({"text":"a"})")}}},
        DecodeCase{R"({"t":"palette","items":null})", M{M::Palette{}}},
        DecodeCase{R"({"t":"footer","items":[]})", M{M::Footer{json("[]")}}},
        DecodeCase{R"({"t":"run","id":1,"argv":[]})", M{M::Run{1, {}}}},
        DecodeCase{R"({"t":"run","id":1,"argv":["ls","-l"]})", M{M::Run{1, {"ls", "-l"}}}},
        DecodeCase{R"({"t":"run","id":1,"argv":["ls",1]})", std::nullopt},
        DecodeCase{R"({"t":"run","id":1,"argv":"ls"})", std::nullopt},
        DecodeCase{R"({"t":"run","argv":[]})", std::nullopt},
        DecodeCase{R"({"t":"secret","id":2,"op":"get","key":"k","value":7})", M{M::Secret{2, "get", "k", {}}}},
        DecodeCase{R"({"t":"secret","id":2,"op":"set","key":"k","value":"v"})", M{M::Secret{2, "set", "k", "v"}}},
        DecodeCase{R"({"t":"secret","id":2,"op":"get"})", std::nullopt},
        DecodeCase{R"({"t":"log","text":"x","level":5})", M{M::Log{"info", "x"}}},
        DecodeCase{R"({"t":"log","text":"x","level":"error"})", M{M::Log{"error", "x"}}},
        DecodeCase{R"({"t":"log","level":"error"})", std::nullopt},
        DecodeCase{R"({"t":5})", std::nullopt},
        DecodeCase{R"({"id":1})", std::nullopt},
        DecodeCase{R"([1,2])", std::nullopt},
        DecodeCase{R"("ready")", std::nullopt},
        DecodeCase{"", std::nullopt},
        DecodeCase{"{", std::nullopt},
        DecodeCase{R"({"t":"READY"})", std::nullopt},
        DecodeCase{R"({"t":" ready"})", std::nullopt},
        DecodeCase{R"({"t":"ready"} x)", std::nullopt},
        DecodeCase{"{\"t\":\"log\",\"text\":\"\xff\"}", std::nullopt}));

TEST(DecodeLine, DeepNestingDecodesToNone)
{
    const QByteArray line = "{\"t\":\"status\",\"item\":" + QByteArray(1 << 20, '[');
    EXPECT_FALSE(ExtensionMessage::decode(line));
    // The first line also lacks its closing brackets. This one is well formed with 2000 levels, so
    // its refusal comes from the depth alone.
    const QByteArray closed = "{\"t\":\"status\",\"item\":" + QByteArray(2000, '[') + QByteArray(2000, ']') + "}";
    EXPECT_FALSE(ExtensionMessage::decode(closed));
}

// The line feed ends a message, so one inside the text would split it in two. Text that does not
// parse gives an empty object, and the caller's comparison then fails.
QJsonObject parsed(const QByteArray& line)
{
    EXPECT_TRUE(line.endsWith('\n'));
    EXPECT_EQ(line.count('\n'), 1);
    return QJsonDocument::fromJson(line).object();
}

TEST(EncodeLine, WritesExactlyTheMembersOfEachCase)
{
    EXPECT_EQ(parsed(HostMessage{HostMessage::Ping{7}}.encodedLine()), (QJsonObject{{"t", "ping"}, {"id", 7}}));
    EXPECT_EQ(HostMessage{HostMessage::Shutdown{}}.encodedLine(), "{\"t\":\"shutdown\"}\n");
    // The line feed in the stderr text must be written as an escape; a raw one would make two in
    // the line and fail the count in parsed.
    EXPECT_EQ(parsed(HostMessage{HostMessage::Result{4, -1, "o", "e\n"}}.encodedLine()),
              (QJsonObject{{"t", "result"}, {"id", 4}, {"status", -1}, {"stdout", "o"}, {"stderr", "e\n"}}));
    EXPECT_EQ(parsed(HostMessage{HostMessage::Event{"ui.action", json(R"({"id":"x"})")}}.encodedLine()),
              (QJsonObject{{"t", "event"}, {"name", "ui.action"}, {"data", QJsonObject{{"id", "x"}}}}));
}

TEST(EncodeLine, HelloKeepsSlashesPlainAndTheApiAnInteger)
{
    HostMessage::Hello hello{1, "demo", "/tmp/a/b", "/tmp/s", {{"k", JSONValue(true)}}, "de", {json("{}")}};
    const QByteArray line = HostMessage{hello}.encodedLine();
    // These two checks look at the bytes because a parser reads an escaped slash like a plain one
    // and 1.0 like 1. The comma after the 1 rules out a decimal part.
    EXPECT_TRUE(line.contains("\"dir\":\"/tmp/a/b\"")) << line.toStdString();
    EXPECT_TRUE(line.contains("\"api\":1,")) << line.toStdString();
    const QJsonObject object = parsed(line);
    EXPECT_EQ(object.keys(), (QStringList{"api", "config", "dir", "locale", "name", "sessions", "storageDir", "t"}));
    EXPECT_EQ(object["config"], (QJsonObject{{"k", true}}));
}

}  // namespace
