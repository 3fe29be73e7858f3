/*
 * Checks the JSON value type on in-memory text: decoding, comparing, reading members and integers,
 * and encoding back. Decoding gives an empty result for bad input, so the tests dereference it
 * only where the text is valid.
 */
#include "extensions/JSONValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quenmar;

namespace {

TEST(JSONValue, DecodesEachKindIntoItsOwnCase)
{
    EXPECT_TRUE(JSONValue::decode("true")->boolean());
    EXPECT_EQ(*JSONValue::decode("1"), JSONValue(1.0));
    EXPECT_TRUE(JSONValue::decode("null")->isNull());
    EXPECT_EQ(*JSONValue::decode(" \"a/b\" "), JSONValue("a/b"));
    EXPECT_EQ(*JSONValue::decode("[1,\"x\",[]]"),
              JSONValue(JSONValue::Array{1.0, "x", JSONValue::Array{}}));
    // Covers empty input, content after the first value, missing ends, a member without a value,
    // and a byte that never occurs in UTF-8.
    for (const char* bad : {"", "1,2", "[1", "1] [2", "{\"a\":}", "\"\xff\""})
        EXPECT_FALSE(JSONValue::decode(bad)) << bad;
}

TEST(JSONValue, EqualityFollowsTheCases)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN differs from itself, as it does for plain doubles.
    EXPECT_NE(JSONValue(nan), JSONValue(nan));
    EXPECT_NE(JSONValue(1.0), JSONValue(true));
    EXPECT_NE(JSONValue("1"), JSONValue(1.0));
    // The order of members and the spelling of a number do not matter for equality, while the
    // order in an array does.
    EXPECT_EQ(*JSONValue::decode("{\"b\":1,\"a\":[null]}"), *JSONValue::decode("{\"a\":[null],\"b\":1.0}"));
    EXPECT_NE(*JSONValue::decode("[1,2]"), *JSONValue::decode("[2,1]"));
    EXPECT_NE(*JSONValue::decode("{\"a\":1}"), *JSONValue::decode("{\"a\":1,\"b\":1}"));
}

TEST(JSONValue, IntValueOnlyForWholeNumbersBelowTenToTheFifteen)
{
    struct Case {
        JSONValue value;
        std::optional<std::int64_t> expected;
    };
    // The limit itself is excluded on both sides, so 999999999999999 is the largest value
    // accepted. Doubles hold whole numbers of this size exactly.
    const Case cases[] = {
        {3.0, 3},
        {-2.0, -2},
        {2.5, std::nullopt},
        {-2.5, std::nullopt},
        {1e15, std::nullopt},
        {-1e15, std::nullopt},
        {999999999999999.0, 999999999999999},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {"3", std::nullopt},
        {true, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value.intValue(), c.expected) << c.value.encoded().toStdString();
}

// A member holding null is found and is null, while an absent one is not found at all. Asking a
// value that is not an object also finds nothing, even if it is an array containing that string.
TEST(JSONValue, ObjectMemberTellsNullFromAbsent)
{
    const JSONValue object = *JSONValue::decode("{\"a\":null}");
    ASSERT_TRUE(object.objectMember("a"));
    EXPECT_TRUE(object.objectMember("a")->isNull());
    EXPECT_FALSE(object.objectMember("b"));
    EXPECT_FALSE(JSONValue(JSONValue::Object{}).objectMember("a"));
    EXPECT_FALSE(JSONValue::decode("[\"a\"]")->objectMember("a"));
}

TEST(JSONValue, EncodesBackToAnEqualValue)
{
    // In the raw string \n stays a backslash and an n, so the decoder sees a JSON escape.
    const QByteArray text = R"({"a":[1,2.5,"ü/\n",true,null],"b":{"c":-3}})";
    const JSONValue value = *JSONValue::decode(text);
    // Compares decoded values, because the encoded text need not match the input byte for byte.
    EXPECT_EQ(*JSONValue::decode(value.encoded()), value);
    EXPECT_EQ(JSONValue().encoded(), "null");
    EXPECT_EQ(JSONValue(3.0).encoded(), "3");
}

TEST(JSONValue, RefusesNestingBeyondTheParserLimitWithoutCrashing)
{
    // About a million open brackets would exhaust the stack of a recursive parser that had no
    // depth limit.
    const QByteArray deep = QByteArray(1 << 20, '[');
    EXPECT_FALSE(JSONValue::decode(deep));
    // Every bracket is closed here, so the depth alone is the reason for the refusal.
    const QByteArray closed = QByteArray(5000, '[') + QByteArray(5000, ']');
    EXPECT_FALSE(JSONValue::decode(closed));
    const QByteArray allowed = QByteArray(500, '[') + QByteArray(500, ']');
    EXPECT_TRUE(JSONValue::decode(allowed));
}

}  // namespace
