/*
 * Tests the C layer that runs Lua for extensions: its capped allocator, the libraries it leaves
 * available, how it loads and dispatches, and the error text it returns. Most tests create a state
 * with a byte limit and run a chunk from a file, with the checks written as Lua asserts, so an
 * empty error string means that they all held. Dispatch calls the global __quenmar_dispatch, which
 * the chunk has to define first. What Lua sends arrives in one shared callback, set before each
 * test and removed after it.
 */
#include "luahost.h"
#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <lua.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

namespace fs = std::filesystem;

// Walks one block through Lua's allocator contract: created at 999 bytes, grown to 1000, refused
// at 1001, shrunk to 10 and freed by asking for size 0.
TEST(LuaHostAllocator, GrowsUpToTheLimitExactly)
{
    constexpr size_t limit = 1000;
    luahost_usage usage{0, limit};
    // A new object: a type tag in the old size, which must not be counted.
    void* block = luahost_alloc(&usage, nullptr, LUA_TTABLE, limit - 1);
    ASSERT_NE(block, nullptr);
    // LUA_TTABLE is 5, so taking it for an old size would give 994 here instead of 999.
    EXPECT_EQ(usage.used, limit - 1);
    block = luahost_alloc(&usage, block, limit - 1, limit);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(usage.used, limit);
    EXPECT_EQ(luahost_alloc(&usage, block, limit, limit + 1), nullptr);
    // A refused growth leaves the old block valid and still counted, as Lua goes on using it.
    EXPECT_EQ(usage.used, limit);
    // At the limit a shrink still succeeds.
    block = luahost_alloc(&usage, block, limit, 10);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(usage.used, 10u);
    // Asking for nothing with no block returns null without being a failure, so the count must not
    // move.
    EXPECT_EQ(luahost_alloc(&usage, nullptr, 0, 0), nullptr);
    EXPECT_EQ(usage.used, 10u);
    EXPECT_EQ(luahost_alloc(&usage, block, 10, 0), nullptr);
    EXPECT_EQ(usage.used, 0u);
}

// A global, because the send callback is a plain function that receives only the bytes and their
// length.
std::string sent;

void record(const char* bytes, size_t length)
{
    // Copies by length, so zero bytes inside a message are kept.
    sent.assign(bytes, length);
}

class LuaHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        sent.clear();
        luahost_set_send_callback(record);
    }
    void TearDown() override { luahost_set_send_callback(nullptr); }

    // Runs `source` as a file; the error text, or "" on success.
    std::string run(lua_State* state, const std::string& source, size_t bufferSize = 8192)
    {
        const fs::path file = m_home.root() / "chunk.lua";
        quenmar::test::writeFile(file, source);
        std::string buffer(bufferSize, '\0');
        const int status = luahost_run_file(state, file.c_str(), buffer.data(), buffer.size());
        // Going through c_str() ends the text at the first zero byte; the buffer itself keeps its
        // full size with zeros behind the message.
        return status == 0 ? std::string() : std::string(buffer.c_str());
    }

    std::string dispatch(lua_State* state, const char* text)
    {
        char buffer[8192] = {};
        const int status = luahost_dispatch(state, text, buffer, sizeof buffer);
        return status == 0 ? std::string() : std::string(buffer);
    }

    quenmar::test::TempHome m_home;
};

TEST_F(LuaHost, RemovesProcessStartingAndNativeLoading)
{
    lua_State* state = luahost_newstate(64 << 20);
    ASSERT_NE(state, nullptr);
    // Standard Lua has four package searchers, and the last two load native libraries, so two must
    // remain. The debug library must also be gone from package.loaded, because require would
    // return it from there.
    EXPECT_EQ(run(state, R"(
        assert(os.execute == nil, "os.execute")
        assert(io.popen == nil, "io.popen")
        assert(package.loadlib == nil, "package.loadlib")
        assert(package.cpath == "", "cpath")
        assert(#package.searchers == 2, "searchers")
        assert(type(os.exit) == "function" and type(io.open) == "function", "os and io")
        assert(type(load) == "function" and type(require) == "function", "load and require")
        assert(coroutine and utf8 and string and table and math, "libraries")
        assert(debug == nil and package.loaded.debug == nil, "debug")
        local ok = pcall(require, "debug")
        assert(not ok, "require debug")
        assert(type(__quenmar_send) == "function", "send")
    )"),
              "");
}

// A binary chunk could read and write outside the state; every way to load
// one is refused, while text loads as before.
TEST_F(LuaHost, LoadsTextButNoBinaryChunk)
{
    lua_State* state = luahost_newstate(64 << 20);
    ASSERT_NE(state, nullptr);
    const fs::path folder = m_home.root() / "mods";
    fs::create_directories(folder);
    // load and loadfile report a refusal by returning nil and a message, while dofile and require
    // raise an error, so refused() accepts either form as long as the text mentions "binary".
    // string.dump supplies a real binary chunk. The "mode asked for" line passes mode "b" with
    // source text: plain Lua would refuse that, but here text loads whatever mode is given.
    EXPECT_EQ(run(state, R"(
        local folder = ")" + folder.string() + R"("
        local binary = string.dump(function() return 42 end)
        local function refused(f, ...)
          local ok, chunk, message = pcall(f, ...)
          return (not ok and tostring(chunk):find("binary")) or (ok and chunk == nil and message:find("binary"))
        end
        assert(refused(load, binary), "load")
        assert(refused(load, binary, "x", "b"), "load asking for binary")
        assert(refused(load, binary, "x", "bt", {}), "load with env")
        local file = io.open(folder .. "/bin.lua", "wb"); file:write(binary); file:close()
        assert(refused(loadfile, folder .. "/bin.lua"), "loadfile")
        assert(refused(loadfile, folder .. "/bin.lua", "b"), "loadfile asking for binary")
        assert(refused(dofile, folder .. "/bin.lua"), "dofile")
        package.path = folder .. "/?.lua"
        assert(refused(require, "bin"), "require")

        assert(load("return 1 + 1")() == 2, "text")
        assert(load("return x", "c", "t", {x = 7})() == 7, "text with env")
        assert(load("return y", "c", "b") ~= nil, "mode asked for is overridden")
        local text = io.open(folder .. "/text.lua", "w"); text:write("return 5"); text:close()
        assert(loadfile(folder .. "/text.lua")() == 5 and dofile(folder .. "/text.lua") == 5, "text files")
        assert(require("text") == 5, "require text")
    )"),
              "");
}

TEST_F(LuaHost, SendPassesTheBytesWhole)
{
    lua_State* state = luahost_newstate(64 << 20);
    // A number is accepted and arrives as its text, as is usual for string arguments in Lua.
    EXPECT_EQ(run(state, "__quenmar_send(12)"), "");
    EXPECT_EQ(sent, "12");
    EXPECT_EQ(run(state, "__quenmar_send('a\\0b')"), "");
    // The length is given because the literal would otherwise end at the zero byte.
    EXPECT_EQ(sent, std::string("a\0b", 3));
    const std::string error = run(state, "__quenmar_send(nil)");
    EXPECT_NE(error.find("bad argument #1 to '__quenmar_send'"), std::string::npos) << error;
}

struct ErrorCase {
    const char* raise;    // the body of __quenmar_dispatch
    const char* message;  // the text the buffer starts with
};

void PrintTo(const ErrorCase& c, std::ostream* out)
{
    *out << c.raise;
}

// Takes its parameter through a second base class, since LuaHost is a plain fixture.
class ErrorTexts : public LuaHost, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ErrorTexts, CarryTheMessageAndATraceback)
{
    lua_State* state = luahost_newstate(64 << 20);
    // This run only defines the function, so it must succeed; the error is raised later, by the
    // dispatch.
    ASSERT_EQ(run(state, std::string("function __quenmar_dispatch(text) ") + GetParam().raise + " end"), "");
    const std::string error = dispatch(state, "x");
    EXPECT_TRUE(error.starts_with(GetParam().message)) << error;
    EXPECT_NE(error.find("stack traceback:"), std::string::npos) << error;
}

// A table counts as having no text, even with a __tostring of its own. Lua puts the source
// position only before string messages, so 42 stays bare, and level 0 keeps the position off the
// last one.
INSTANTIATE_TEST_SUITE_P(Table, ErrorTexts,
                         ::testing::Values(ErrorCase{"error({})", "(Fehler ohne Text)"},
                                           ErrorCase{"error(setmetatable({}, {__tostring = function() return 'x' end}))",
                                                     "(Fehler ohne Text)"},
                                           ErrorCase{"error(42)", "42"},
                                           ErrorCase{"error('boom ' .. text, 0)", "boom x"}));

TEST_F(LuaHost, ReportsAMissingDispatcherAndAMissingFile)
{
    lua_State* state = luahost_newstate(64 << 20);
    // Nothing has defined the dispatcher yet, so the call fails as an ordinary Lua error with a
    // traceback.
    std::string error = dispatch(state, "x");
    EXPECT_NE(error.find("attempt to call a nil value"), std::string::npos) << error;
    EXPECT_NE(error.find("stack traceback:"), std::string::npos) << error;
    char buffer[512] = {};
    EXPECT_NE(luahost_run_file(state, "/no/such/file.lua", buffer, sizeof buffer), 0);
    error = buffer;
    EXPECT_TRUE(error.starts_with("cannot open /no/such/file.lua")) << error;
    EXPECT_NE(error.find("stack traceback:"), std::string::npos) << error;
}

TEST_F(LuaHost, CutsTheErrorToTheBuffer)
{
    lua_State* state = luahost_newstate(64 << 20);
    // Eight bytes hold seven characters and the closing zero.
    EXPECT_EQ(run(state, "error('abcdefghij', 0)", 8), "abcdefg");
}

TEST_F(LuaHost, KeepsWorkingAfterTheCap)
{
    lua_State* state = luahost_newstate(8 << 20);
    ASSERT_NE(state, nullptr);
    // Each stored string is a little over 1024 bytes, so the 8 MiB limit is reached before 8192
    // entries. A call with another text drops the hoard, collects it and builds a string of 1 MiB,
    // which needs the freed room.
    ASSERT_EQ(run(state, R"(
        hoard = {}
        function __quenmar_dispatch(text)
          if text == "grow" then
            while true do hoard[#hoard + 1] = string.rep("x", 1024) .. #hoard end
          end
          hoard = nil
          collectgarbage()
          __quenmar_send(text .. #string.rep("y", 1 << 20))
        end
    )"),
              "");
    char buffer[512] = {};
    // Lua does not run the message handler for memory errors, so the buffer holds the bare message
    // with no traceback.
    EXPECT_EQ(luahost_dispatch(state, "grow", buffer, sizeof buffer), LUA_ERRMEM);
    EXPECT_STREQ(buffer, "not enough memory");
    EXPECT_EQ(dispatch(state, "after"), "");
    // The number is the length of the 1 MiB string, 1 << 20, so the allocation went through in the
    // same state that had run out before.
    EXPECT_EQ(sent, "after1048576");
}

}  // namespace
