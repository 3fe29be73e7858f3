#include "luahost.h"

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <stdio.h>
#include <stdlib.h>

static luahost_send_fn send_callback = NULL;

static const char* const no_text = "(Fehler ohne Text)";

void* luahost_alloc(void* ud, void* block, size_t oldSize, size_t newSize)
{
    luahost_usage* usage = (luahost_usage*)ud;
    /* With a NULL block Lua passes a type tag in oldSize, not a size. */
    const size_t old = block ? oldSize : 0;
    if (newSize == 0) {
        free(block);
        usage->used -= old;
        return NULL;
    }
    if (newSize > old) {
        const uint64_t growth = newSize - old;
        if (usage->used + growth > usage->limit)
            return NULL;
        void* grown = realloc(block, newSize);
        if (grown)
            usage->used += growth;
        return grown;
    }
    /* Shrinking never meets the cap. */
    void* shrunk = realloc(block, newSize);
    if (shrunk)
        usage->used -= old - newSize;
    return shrunk;
}

static int luahost_msgh(lua_State* L)
{
    const char* message = lua_tolstring(L, 1, NULL);
    luaL_traceback(L, L, message ? message : no_text, 1);
    return 1;
}

static int luahost_pcall(lua_State* L, lua_CFunction body, void* argument, char* error, size_t size)
{
    lua_pushcfunction(L, luahost_msgh);
    lua_pushcfunction(L, body);
    lua_pushlightuserdata(L, argument);
    const int status = lua_pcall(L, 1, 0, -3);
    if (status == LUA_OK) {
        lua_pop(L, 1);
        return status;
    }
    const char* message = lua_tolstring(L, -1, NULL);
    if (error && size > 0)
        snprintf(error, size, "%s", message ? message : no_text);
    lua_pop(L, 2);
    return status;
}

static int luahost_send(lua_State* L)
{
    size_t length = 0;
    const char* bytes = luaL_checklstring(L, 1, &length);
    if (send_callback)
        send_callback(bytes, length);
    return 0;
}

static void clear_field(lua_State* L, const char* table, const char* field)
{
    lua_getglobal(L, table);
    lua_pushnil(L);
    lua_setfield(L, -2, field);
    lua_pop(L, 1);
}

/* Binary chunks bypass the compiler's checks: a crafted one can read and
 * write memory outside the state and so break every limit. Each way to load
 * code is held to text. */

/* load(chunk [, chunkname [, mode [, env]]]) with mode forced to "t"; env
 * keeps its meaning of being absent or given. */
static int text_load(lua_State* L)
{
    const int given = lua_gettop(L);
    lua_settop(L, given < 3 ? 3 : given);
    lua_pushliteral(L, "t");
    lua_replace(L, 3);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

/* loadfile([filename [, mode [, env]]]) the same way, mode second. */
static int text_loadfile(lua_State* L)
{
    const int given = lua_gettop(L);
    lua_settop(L, given < 2 ? 2 : given);
    lua_pushliteral(L, "t");
    lua_replace(L, 2);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

static int dofile_continue(lua_State* L, int status, lua_KContext context)
{
    (void)status;
    (void)context;
    return lua_gettop(L) - 1;
}

static int text_dofile(lua_State* L)
{
    const char* name = luaL_optstring(L, 1, NULL);
    lua_settop(L, 1);
    if (luaL_loadfilex(L, name, "t") != LUA_OK)
        return lua_error(L);
    lua_callk(L, 0, LUA_MULTRET, 0, dofile_continue);
    return dofile_continue(L, 0, 0);
}

/* The searcher for Lua files that require uses, text only. */
static int text_searcher(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "searchpath");
    lua_pushstring(L, name);
    lua_getfield(L, -3, "path");
    lua_call(L, 2, 2);
    if (lua_isnil(L, -2))
        return 1; /* the message of the places tried */
    const char* file = lua_tostring(L, -2);
    if (luaL_loadfilex(L, file, "t") != LUA_OK)
        return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, file, lua_tostring(L, -1));
    lua_pushstring(L, file);
    return 2;
}

static void wrap_global(lua_State* L, const char* name, lua_CFunction wrapper)
{
    lua_getglobal(L, name);
    lua_pushcclosure(L, wrapper, 1);
    lua_setglobal(L, name);
}

static void hold_loading_to_text(lua_State* L)
{
    wrap_global(L, "load", text_load);
    wrap_global(L, "loadfile", text_loadfile);
    lua_register(L, "dofile", text_dofile);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "searchers");
    lua_pushcfunction(L, text_searcher);
    lua_rawseti(L, -2, 2);
    lua_pop(L, 2);
}

/* The debug library reaches into any function and the registry; with it an
 * extension could undo the sandbox. */
static void drop_debug(lua_State* L)
{
    /* Its traceback only formats the stack and stays for the prelude. */
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    lua_setglobal(L, "__quenmar_traceback");
    lua_pop(L, 1);
    lua_pushnil(L);
    lua_setglobal(L, "debug");
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaded");
    lua_pushnil(L);
    lua_setfield(L, -2, "debug");
    lua_pop(L, 2);
}

static int luahost_sandbox(lua_State* L)
{
    luaL_openlibs(L);
    hold_loading_to_text(L);
    drop_debug(L);
    clear_field(L, "os", "execute");
    clear_field(L, "io", "popen");
    clear_field(L, "package", "loadlib");
    lua_getglobal(L, "package");
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "cpath");
    /* Remove the two native searchers, the last first, so the list stays a
     * sequence: preload and Lua files remain. */
    lua_getfield(L, -1, "searchers");
    lua_pushnil(L);
    lua_rawseti(L, -2, 4);
    lua_pushnil(L);
    lua_rawseti(L, -2, 3);
    lua_pop(L, 2);
    lua_register(L, "__quenmar_send", luahost_send);
    return 0;
}

lua_State* luahost_newstate(uint64_t limit)
{
    luahost_usage* usage = (luahost_usage*)malloc(sizeof *usage);
    if (!usage)
        return NULL;
    usage->used = 0;
    usage->limit = limit;
    /* Lua 5.4 draws its own seed from the time and an address. */
    lua_State* L = lua_newstate(luahost_alloc, usage);
    if (!L) {
        free(usage);
        return NULL;
    }
    char error[256];
    if (luahost_pcall(L, luahost_sandbox, NULL, error, sizeof error) != LUA_OK) {
        lua_close(L);
        free(usage);
        return NULL;
    }
    return L;
}

void luahost_set_send_callback(luahost_send_fn callback)
{
    send_callback = callback;
}

static int run_file_body(lua_State* L)
{
    const char* path = (const char*)lua_touserdata(L, 1);
    if (luaL_loadfilex(L, path, "t") != LUA_OK)
        return lua_error(L);
    /* The file learns its own path as its argument. */
    lua_pushstring(L, path);
    lua_call(L, 1, 0);
    return 0;
}

static int dispatch_body(lua_State* L)
{
    const char* text = (const char*)lua_touserdata(L, 1);
    lua_getglobal(L, "__quenmar_dispatch");
    lua_pushstring(L, text);
    lua_call(L, 1, 0);
    return 0;
}

int luahost_run_file(lua_State* L, const char* path, char* error, size_t size)
{
    return luahost_pcall(L, run_file_body, (void*)path, error, size);
}

int luahost_dispatch(lua_State* L, const char* text, char* error, size_t size)
{
    return luahost_pcall(L, dispatch_body, (void*)text, error, size);
}
