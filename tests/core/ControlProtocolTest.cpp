/*
 * Exercises the one-line JSON protocol between client and application from the socket up: first
 * framing, then the request codec, then the reply codec. In the framing table a line goes through
 * writeControlLine into one end of a socket pair, readControlLine collects it at the other, and
 * ControlRequest::decode judges the result. The reader passes on bytes that arrived with the
 * newline, so refusing a second line is the decoder's job. Codec tests skip the socket and compare
 * encoded bytes or decoded values. Malformed input has to give one fixed error text per direction.
 */
#include "core/ControlLine.h"
#include "core/ControlRequest.h"
#include "core/ControlResponse.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <thread>

using quenmar::ControlRequest;
using quenmar::ControlResponse;

namespace {

// A connected pair of stream sockets, the way a client and the server see
// one connection.
struct SocketPair {
    int a = -1;
    int b = -1;
    SocketPair()
    {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        a = fds[0];
        b = fds[1];
    }
    ~SocketPair()
    {
        closeA();
        if (b >= 0)
            ::close(b);
    }
    void closeA()
    {
        if (a >= 0)
            ::close(a);
        // A second call then does nothing, so the destructor can't close a number the system has
        // since given to another file.
        a = -1;
    }
};

// Sends `bytes` from one end (in its own thread, as the buffer may be
// smaller than the message), half-closes, and reads one line at the other.
std::optional<std::string> sendAndRead(const std::string& bytes)
{
    SocketPair pair;
    // The half-close after the write is the end of input for the reader; the row without a final
    // newline would otherwise leave it waiting.
    std::thread writer([&] {
        quenmar::writeControlLine(pair.a, bytes);
        ::shutdown(pair.a, SHUT_WR);
    });
    auto line = quenmar::readControlLine(pair.b);
    // Has to come before the return: the thread uses pair and bytes by reference, and destroying a
    // thread that wasn't joined ends the process.
    writer.join();
    return line;
}

// A request of exactly `size` bytes, newline included.
std::string requestOfSize(std::size_t size)
{
    const std::string head = R"({"argv":["send","x"],"cwd":")";
    const std::string tail = "\"}\n";
    // The padding goes into cwd, so the JSON stays valid as it grows. Head is 28 bytes and tail 3,
    // so size 100 gets 69 letters. A size below 31 would wrap the unsigned subtraction round to a
    // huge count.
    return head + std::string(size - head.size() - tail.size(), 'a') + tail;
}

struct LineCase {
    const char* name;
    std::string sent;
    bool decodes;  // whether what was read is a request
};

void PrintTo(const LineCase& c, std::ostream* out)
{
    *out << c.name;
}

class FramingTable : public ::testing::TestWithParam<LineCase> {};

TEST_P(FramingTable, ReadsOneRequestLine)
{
    const auto line = sendAndRead(GetParam().sent);
    const bool decodes = line && ControlRequest::decode(*line).has_value();
    EXPECT_EQ(decodes, GetParam().decodes);
}

// The limit counts the newline: a request of controlLineLimit bytes passes and one byte more
// fails. Two lines in one write fail because the decoder sees text after the first object, while
// blanks and a carriage return there are let through. End of input can stand in for the newline.
INSTANTIATE_TEST_SUITE_P(
    Lines, FramingTable,
    ::testing::Values(
        LineCase{"exactly the limit", requestOfSize(quenmar::controlLineLimit), true},
        LineCase{"one byte over", requestOfSize(quenmar::controlLineLimit + 1), false},
        LineCase{"two lines in one write", "{\"argv\":[],\"cwd\":\"/\"}\n{\"argv\":[],\"cwd\":\"/\"}\n", false},
        LineCase{"last line without newline", "{\"argv\":[\"ls\"],\"cwd\":\"/\"}", true},
        LineCase{"trailing blanks", "{\"argv\":[\"ls\"],\"cwd\":\"/\"} \r\n", true},
        LineCase{"nothing", "", false},
        LineCase{"lone newline", "\n", false}),
    [](const auto& info) {
        std::string name = info.param.name;
        // GoogleTest takes letters, digits and underscores in a test name, so "lone newline"
        // becomes lone_newline. Names have to stay distinct after this.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(ControlLine, KeepsBytesAfterTheNewlineOfTheSameChunkAndStopsThere)
{
    SocketPair pair;
    quenmar::writeControlLine(pair.a, "{}\nrest");
    // The peer keeps its side open: the reader must not wait for more.
    const auto line = quenmar::readControlLine(pair.b);
    EXPECT_EQ(line, "{}\nrest");
}

TEST(ControlLine, ReadsALineSplitOverManyWrites)
{
    SocketPair pair;
    std::thread writer([&] {
        for (const char* piece : {"{\"argv\":[\"ls\"],", "\"cwd\":", "\"/\"}\n"})
            quenmar::writeControlLine(pair.a, piece);
    });
    const auto line = quenmar::readControlLine(pair.b);
    // Joined before the assertions, because a failing ASSERT returns at once and would destroy a
    // thread that is still joinable.
    writer.join();
    ASSERT_TRUE(line);
    EXPECT_TRUE(ControlRequest::decode(*line).has_value()) << *line;
}

TEST(ControlLine, WritingToAVanishedPeerFailsQuietly)
{
    SocketPair pair;
    ::close(pair.b);
    // Stops the destructor from closing this descriptor a second time.
    pair.b = -1;
    // Would end the test process with SIGPIPE if the write raised it.
    quenmar::writeControlLine(pair.a, std::string(200000, 'x'));
    SUCCEED();
}

TEST(ControlRequestCodec, RoundTripsAndOmitsAnAbsentCaller)
{
    const ControlRequest request{{"send", "-t", "k", "a \"quoted\"\nline", "ä/ö"}, "/home/u", "key-1"};
    const std::string line = request.encode();
    EXPECT_EQ(line.back(), '\n');
    // The first newline found is the last byte, so the one inside the fourth word was escaped; a
    // raw one would end the message early.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "only the terminating newline is raw";
    EXPECT_EQ(ControlRequest::decode(line), request);

    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces. A caller that isn't set leaves out its key.
    EXPECT_EQ((ControlRequest{{"ls"}, "/"}.encode()), "{\"argv\":[\"ls\"],\"cwd\":\"/\"}\n");
    EXPECT_EQ((ControlRequest{{}, "/", "k"}.encode()), "{\"argv\":[],\"cwd\":\"/\",\"caller\":\"k\"}\n");
}

TEST(ControlRequestCodec, RepairsWordsThatAreNotUTF8)
{
    const ControlRequest request{{"new-group", "caf\xe9"}, "/"};
    const auto decoded = ControlRequest::decode(request.encode());
    ASSERT_TRUE(decoded.has_value());
    // The lone byte E9 isn't valid UTF-8 and comes back as EF BF BD, the replacement character.
    // The repair is made while encoding; decode refuses the same raw byte in the table below.
    EXPECT_EQ(decoded->argv[1], "caf\xef\xbf\xbd");
}

struct DecodeCase {
    const char* json;
    std::optional<ControlRequest> expected;
};

void PrintTo(const DecodeCase& c, std::ostream* out)
{
    *out << c.json;
}

class RequestDecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(RequestDecodeTable, AcceptsOnlyRequests)
{
    const auto decoded = ControlRequest::decode(GetParam().json);
    if (GetParam().expected) {
        ASSERT_TRUE(decoded.has_value()) << decoded.error().message;
        EXPECT_EQ(*decoded, *GetParam().expected);
    } else {
        ASSERT_FALSE(decoded.has_value());
        EXPECT_EQ(decoded.error().message, "ungültige Anfrage");
    }
}

// Key order is free, unknown keys are ignored and a null caller equals an absent one. Missing
// keys, wrong types even in one array element, an outer array and text after the object are
// refused.
INSTANTIATE_TEST_SUITE_P(
    Requests, RequestDecodeTable,
    ::testing::Values(
        DecodeCase{R"({"argv":["ls"],"cwd":"\/tmp"})", ControlRequest{{"ls"}, "/tmp"}},
        DecodeCase{R"({"caller":null,"cwd":"/","argv":[]})", ControlRequest{{}, "/"}},
        DecodeCase{R"({"cwd":"/","argv":["ls"],"caller":"k","extra":[1]})", ControlRequest{{"ls"}, "/", "k"}},
        DecodeCase{R"({"argv":["ls"]})", std::nullopt},
        DecodeCase{R"({"argv":"ls","cwd":"/"})", std::nullopt},
        DecodeCase{R"({"argv":["ls",1],"cwd":"/"})", std::nullopt},
        DecodeCase{R"({"argv":["ls"],"cwd":"/","caller":5})", std::nullopt},
        DecodeCase{R"({"argv":["ls"],"cwd":null})", std::nullopt},
        DecodeCase{R"([{"argv":["ls"],"cwd":"/"}])", std::nullopt},
        DecodeCase{R"({"argv":["ls"],"cwd":"/"} x)", std::nullopt},
        DecodeCase{"{\"argv\":[\"caf\xe9\"],\"cwd\":\"/\"}", std::nullopt},
        DecodeCase{"", std::nullopt}));

TEST(ControlResponses, FixedRepliesAndOk)
{
    EXPECT_EQ(ControlResponse::ok(""), (ControlResponse{0, "", ""}));
    // Text gets a closing newline, but not a second one: "x" and "x\n" give the same reply.
    EXPECT_EQ(ControlResponse::ok("x"), (ControlResponse{0, "x\n", ""}));
    EXPECT_EQ(ControlResponse::ok("x\n"), (ControlResponse{0, "x\n", ""}));
    EXPECT_EQ(ControlResponse::invalidRequest(), (ControlResponse{1, "", "quenmar: ungültige Anfrage\n"}));
    EXPECT_EQ(ControlResponse::quitting(), (ControlResponse{1, "", "quenmar: Quenmar beendet sich\n"}));
    EXPECT_EQ(ControlResponse::starting(), (ControlResponse{75, "", "Quenmar startet noch\n"}));
    EXPECT_EQ(ControlResponse::failure("keine Session „x“"),
              (ControlResponse{1, "", "quenmar: keine Session „x“\n"}));
}

TEST(ControlResponses, EncodeWithAllKeysAndDecodeStrictly)
{
    EXPECT_EQ(ControlResponse::ok("").encode(), "{\"status\":0,\"stdout\":\"\",\"stderr\":\"\"}\n");
    const ControlResponse reply{3, "a\nb\tc", "\x1b[31m"};
    EXPECT_EQ(ControlResponse::decode(reply.encode()), reply);

    // 4294967296 is 2^32 and would turn into 0, the status that ok() uses, if it were cut down to
    // 32 bits.
    for (const char* bad : {R"({"status":0,"stdout":""})", R"({"status":"0","stdout":"","stderr":""})",
                            R"({"status":1.5,"stdout":"","stderr":""})",
                            R"({"status":4294967296,"stdout":"","stderr":""})", "\n"}) {
        const auto decoded = ControlResponse::decode(bad);
        ASSERT_FALSE(decoded.has_value()) << bad;
        EXPECT_EQ(decoded.error().message, "unlesbare Antwort von Quenmar");
    }
    EXPECT_EQ(ControlResponse::decode(R"({"status":-2,"stdout":"","stderr":""})")->status, -2);
}

struct ReplyCase {
    const char* name;
    std::string bytes;
    std::optional<ControlResponse> expected;  // none: "unlesbare Antwort"
};

void PrintTo(const ReplyCase& c, std::ostream* out)
{
    *out << c.name;
}

// Replies in the application's own key order take a quick path of their own;
// it must read exactly what the generic parser reads and refuse what it
// refuses, whichever path a reply takes.
class ReplyDecodeTable : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyDecodeTable, ReadsWhatJsonMeansAndNothingElse)
{
    const auto decoded = ControlResponse::decode(GetParam().bytes);
    if (GetParam().expected) {
        ASSERT_TRUE(decoded.has_value()) << decoded.error().message;
        EXPECT_EQ(*decoded, *GetParam().expected);
    } else {
        ASSERT_FALSE(decoded.has_value()) << decoded->standardOutput;
        EXPECT_EQ(decoded.error().message, "unlesbare Antwort von Quenmar");
    }
}

// {"status":…,"stdout":"<out>","stderr":"<err>"}
std::string reply(const std::string& status, const std::string& out, const std::string& err = "")
{
    // Puts the texts in without escaping, so a row can spell out escapes and broken JSON itself.
    return R"({"status":)" + status + R"(,"stdout":")" + out + R"(","stderr":")" + err + "\"}\n";
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyDecodeTable,
    ::testing::Values(
        ReplyCase{"escapes", reply("0", R"(a\"b\\c\/d\b\f\n\r\t)", R"(\u0041\u00e9\u20ac\ud83d\ude00\u0000)"),
                  ControlResponse{0, "a\"b\\c/d\b\f\n\r\t", std::string("A\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\0", 11)}},
        ReplyCase{"raw_utf8_and_delete", reply("1", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\x7f"),
                  ControlResponse{1, "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\x7f", ""}},
        ReplyCase{"status_limits", reply("-2147483648", "") + "  \r\n\t", ControlResponse{INT32_MIN, "", ""}},
        ReplyCase{"largest_status", reply("2147483647", ""), ControlResponse{INT32_MAX, "", ""}},
        ReplyCase{"minus_zero", reply("-0", "x"), ControlResponse{0, "x", ""}},
        ReplyCase{"keys_in_another_order", R"({"stderr":"e","status":2,"stdout":"o","extra":[1]})",
                  ControlResponse{2, "o", "e"}},
        ReplyCase{"exponent", reply("1e1", ""), std::nullopt},
        ReplyCase{"leading_zero", reply("07", ""), std::nullopt},
        ReplyCase{"status_too_large", reply("2147483648", ""), std::nullopt},
        ReplyCase{"status_too_small", reply("-2147483649", ""), std::nullopt},
        ReplyCase{"raw_control_character", reply("0", "a\tb"), std::nullopt},
        ReplyCase{"unknown_escape", reply("0", R"(\x41)"), std::nullopt},
        ReplyCase{"short_unicode_escape", reply("0", R"(\u41)"), std::nullopt},
        ReplyCase{"lone_high_surrogate", reply("0", R"(\ud83dx)"), std::nullopt},
        ReplyCase{"high_surrogate_then_no_low", reply("0", R"(\ud83d\u0041)"), std::nullopt},
        ReplyCase{"lone_low_surrogate", reply("0", R"(\ude00)"), std::nullopt},
        ReplyCase{"overlong_utf8", reply("0", "\xc0\x80"), std::nullopt},
        ReplyCase{"encoded_surrogate", reply("0", "\xed\xa0\x80"), std::nullopt},
        ReplyCase{"past_the_last_code_point", reply("0", "\xf4\x90\x80\x80"), std::nullopt},
        ReplyCase{"cut_character", reply("0", "\xe2\x82"), std::nullopt},
        ReplyCase{"cut_off", reply("0", "abc").substr(0, 20), std::nullopt},
        ReplyCase{"bytes_after_the_object", reply("0", "") + "x", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ControlResponses, ALongCaptureGoesThereAndBack)
{
    std::string text;
    // Each line needs escapes for tab, quote, backslash, ESC and newline next to a three-byte
    // character. The text comes to 428,890 bytes and ends in a newline, so ok() adds nothing to
    // it.
    for (int i = 0; i < 20000; ++i)
        text += "Zeile\t" + std::to_string(i) + " \xe2\x94\x80\"\\\x1b[0m\n";
    const ControlResponse capture = ControlResponse::ok(text);
    EXPECT_EQ(ControlResponse::decode(capture.encode()), capture);
}

}  // namespace
