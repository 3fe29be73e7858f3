/* The native layer between the extension host and Lua: one memory-capped
 * state with the process-starting and native-loading parts of the standard
 * libraries removed, one function for Lua to send bytes to the host, and
 * protected calls that turn every Lua error into text with a traceback. Not
 * thread-safe: the host uses it from its main thread only. */
#ifndef QUENMAR_LUAHOST_H
#define QUENMAR_LUAHOST_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct lua_State lua_State;

/* The allocator's accounting, passed to Lua as the allocator's user data. */
typedef struct luahost_usage {
    uint64_t used;
    uint64_t limit;
} luahost_usage;

typedef void (*luahost_send_fn)(const char* bytes, size_t length);

/* A new state whose allocations may grow to `limit` bytes, or NULL. */
lua_State* luahost_newstate(uint64_t limit);

/* The function behind the Lua global __quenmar_send; a later call replaces it. */
void luahost_set_send_callback(luahost_send_fn callback);

/* Both return Lua's status (0 on success). On failure the error text with
 * its traceback is written to `error`, cut to `size` - 1 bytes. */
int luahost_run_file(lua_State* state, const char* path, char* error, size_t size);
int luahost_dispatch(lua_State* state, const char* text, char* error, size_t size);

/* The allocator itself, open to tests of its accounting. */
void* luahost_alloc(void* usage, void* block, size_t oldSize, size_t newSize);

#ifdef __cplusplus
}
#endif

#endif
