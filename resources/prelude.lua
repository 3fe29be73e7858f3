-- The extension host's prelude: speaks the line protocol with the
-- application, loads the extension's init.lua and offers it the `quenmar`
-- table (docs/extensions.md). The host runs this file once at start and then
-- calls __quenmar_dispatch with every line from the application, every host
-- result and every timer event, always on its one Lua thread.

local send = __quenmar_send
local traceback = __quenmar_traceback
__quenmar_traceback = nil

local preludeFolder = (...):match("^(.*)/[^/]*$") or "."
local json = dofile(preludeFolder .. "/dkjson.lua")

-- Until the hello names the extension's folder, require finds nothing; after
-- it only files inside that folder, never "./?.lua" of whatever the current
-- folder happens to be.
package.path = ""

local maxLine = 1048576          -- the application's limit on one line
local maxLogText = 16384         -- it keeps only 500 characters of a log text
local uiPerWindow = 20           -- interface updates per second; the application allows 50 messages
local uiKinds = { "panel", "status", "palette", "footer" }

local nextId = 0
local hostCallbacks = {}         -- id -> function(result) for exec, http, system
local appCallbacks = {}          -- id -> function(result) for run and secret
local timers = {}                -- id -> function()
local handlers = {}              -- event name -> list of functions
local shutdownHandlers = {}
local loaded = false

local function newId()
  nextId = nextId + 1
  return nextId
end

-- Replaces every byte that is not part of valid UTF-8 with U+FFFD, so a
-- program's output or an error text never spoils a line.
local function repairUtf8(text)
  if utf8.len(text) then
    return text
  end
  local parts, position = {}, 1
  while position <= #text do
    local valid, bad = utf8.len(text, position)
    if valid then
      parts[#parts + 1] = text:sub(position)
      break
    end
    parts[#parts + 1] = text:sub(position, bad - 1) .. "\u{FFFD}"
    position = bad + 1
  end
  return table.concat(parts)
end

-- The message as one line, or an error raised at the caller's level when it
-- cannot be written or would break the line limit.
local function encode(message, level)
  local ok, line = pcall(json.encode, message)
  if not ok or type(line) ~= "string" then
    error("Nachricht lässt sich nicht als JSON schreiben: " .. tostring(line), level + 1)
  end
  line = repairUtf8(line)
  if #line > maxLine then
    error("Nachricht zu groß (über 1 MB)", level + 1)
  end
  return line
end

local function sendNow(message)
  send(encode(message, 2))
end

local function cut(text, limit)
  text = tostring(text)
  if #text <= limit then
    return text
  end
  -- Step back to the start of a UTF-8 sequence.
  local stop = limit
  while stop > 0 and (text:byte(stop + 1) or 0) & 0xC0 == 0x80 do
    stop = stop - 1
  end
  return text:sub(1, stop)
end

local function log(level, text)
  sendNow({ t = "log", level = level, text = cut(text, maxLogText) })
end

-- Runs extension code; its errors become error lines in its log.
local function protected(fn, ...)
  local ok, err = xpcall(fn, traceback, ...)
  if not ok then
    log("error", err)
  end
  return ok
end

local function hostTimer(seconds, fn)
  local id = newId()
  timers[id] = fn
  sendNow({ t = "timer", id = id, after = tonumber(seconds) or 0 })
end

-- Interface updates: at most `uiPerWindow` go out between two refills a
-- second apart; beyond that only the latest update of each kind waits for
-- the next refill, so a busy extension never floods the application.
local uiLeft = uiPerWindow
local uiRefilling = false
local uiWaiting = {}

local refill

local function startRefill()
  if not uiRefilling then
    uiRefilling = true
    hostTimer(1, refill)
  end
end

refill = function()
  uiRefilling = false
  uiLeft = uiPerWindow
  for _, kind in ipairs(uiKinds) do
    local line = uiWaiting[kind]
    if line and uiLeft > 0 then
      uiWaiting[kind] = nil
      uiLeft = uiLeft - 1
      send(line)
    end
  end
  if uiLeft < uiPerWindow then
    startRefill()
  end
end

local function sendUi(kind, message)
  local line = encode(message, 3)
  if uiLeft > 0 and not uiWaiting[kind] then
    uiLeft = uiLeft - 1
    send(line)
    startRefill()
  else
    uiWaiting[kind] = line
  end
end

local function array(list)
  return setmetatable(list or {}, { __jsontype = "array" })
end

local function request(callbacks, message, callback)
  local id = newId()
  message.id = id
  if callback ~= nil then
    if type(callback) ~= "function" then
      error("Rückruf muss eine Funktion sein", 3)
    end
    callbacks[id] = callback
  end
  send(encode(message, 3))
  return id
end

local function words(argv)
  if type(argv) ~= "table" then
    error("argv muss eine Liste von Texten sein", 3)
  end
  local list = array({})
  for i, word in ipairs(argv) do
    list[i] = tostring(word)
  end
  return list
end

quenmar = {
  json = json,
}

function quenmar.on(name, fn)
  assert(type(name) == "string" and type(fn) == "function", "quenmar.on(name, function)")
  handlers[name] = handlers[name] or {}
  table.insert(handlers[name], fn)
end

function quenmar.onShutdown(fn)
  assert(type(fn) == "function", "quenmar.onShutdown(function)")
  table.insert(shutdownHandlers, fn)
end

function quenmar.log(text, level)
  log(level or "info", text)
end

function quenmar.warn(text)
  log("warn", text)
end

function quenmar.error(text)
  log("error", text)
end

function quenmar.exec(argv, options, callback)
  if type(options) == "function" then
    options, callback = nil, options
  end
  options = options or {}
  return request(hostCallbacks, { t = "exec", argv = words(argv), cwd = options.cwd, timeout = options.timeout },
    callback)
end

function quenmar.http(req, callback)
  if type(req) == "string" then
    req = { url = req }
  end
  local headers = nil
  if type(req.headers) == "table" then
    headers = setmetatable({}, { __jsontype = "object" })
    for name, value in pairs(req.headers) do
      headers[name] = value
    end
  end
  return request(hostCallbacks, {
    t = "http", url = req.url, method = req.method, headers = headers, body = req.body, timeout = req.timeout,
  }, callback)
end

function quenmar.system(op, options, callback)
  if type(options) == "function" then
    options, callback = nil, options
  end
  options = options or {}
  return request(hostCallbacks, { t = "system", op = op, path = options.path }, callback)
end

function quenmar.after(seconds, fn)
  assert(type(fn) == "function", "quenmar.after(seconds, function)")
  hostTimer(seconds, function() protected(fn) end)
end

function quenmar.every(seconds, fn)
  assert(type(fn) == "function", "quenmar.every(seconds, function)")
  local running = true
  local function tick()
    if running then
      protected(fn)
      if running then
        hostTimer(seconds, tick)
      end
    end
  end
  hostTimer(seconds, tick)
  return function() running = false end
end

function quenmar.run(argv, callback)
  return request(appCallbacks, { t = "run", argv = words(argv) }, callback)
end

quenmar.secret = {}

function quenmar.secret.get(key, callback)
  return request(appCallbacks, { t = "secret", op = "get", key = tostring(key) }, callback)
end

function quenmar.secret.set(key, value, callback)
  return request(appCallbacks, { t = "secret", op = "set", key = tostring(key), value = tostring(value) },
    callback)
end

function quenmar.secret.delete(key, callback)
  return request(appCallbacks, { t = "secret", op = "delete", key = tostring(key) }, callback)
end

function quenmar.panel(tree, dock)
  sendUi("panel", { t = "panel", tree = tree == nil and json.null or tree, dock = dock })
end

function quenmar.status(item)
  if type(item) == "string" then
    item = { text = item }
  end
  sendUi("status", { t = "status", item = item == nil and json.null or item })
end

function quenmar.palette(items)
  sendUi("palette", { t = "palette", items = items == nil and json.null or array(items) })
end

function quenmar.footer(items)
  sendUi("footer", { t = "footer", items = items == nil and json.null or array(items) })
end

-- Loading the extension. An error here ends the host with status 1 after
-- an error line, which the application's end report then names.
local function fail(text)
  log("error", text)
  os.exit(1)
end

local function onHello(message)
  if loaded then
    return
  end
  loaded = true
  local dir = tostring(message.dir or "")
  quenmar.name = message.name
  quenmar.dir = dir
  quenmar.storageDir = message.storageDir
  quenmar.config = message.config or {}
  quenmar.locale = message.locale
  quenmar.sessions = message.sessions or {}
  quenmar.api = message.api
  package.path = dir .. "/?.lua;" .. dir .. "/?/init.lua"
  local chunk, err = loadfile(dir .. "/init.lua")
  if not chunk then
    fail(err)
  end
  local ok, failure = xpcall(chunk, traceback)
  if not ok then
    fail(failure)
  end
  sendNow({ t = "ready" })
end

local function onResult(message)
  local id = message.id
  local callback = hostCallbacks[id] or appCallbacks[id]
  hostCallbacks[id], appCallbacks[id] = nil, nil
  if callback then
    message.t, message.id = nil, nil
    protected(callback, message)
  end
end

local function onTimer(message)
  local fn = timers[message.id]
  timers[message.id] = nil
  if fn then
    fn()
  end
end

local function onEvent(message)
  for _, fn in ipairs(handlers[message.name] or {}) do
    protected(fn, message.data, message.name)
  end
end

local function onShutdown()
  for _, fn in ipairs(shutdownHandlers) do
    protected(fn)
  end
  os.exit(0)
end

function __quenmar_dispatch(line)
  local message = json.decode(line)
  if type(message) ~= "table" then
    return
  end
  local kind = message.t
  if kind == "ping" then
    sendNow({ t = "pong", id = message.id })
  elseif kind == "hello" then
    onHello(message)
  elseif kind == "result" then
    onResult(message)
  elseif kind == "timer" then
    onTimer(message)
  elseif kind == "event" then
    onEvent(message)
  elseif kind == "shutdown" then
    onShutdown()
  end
end
