// Stands in for `quenmar hook claude` when Claude Code runs its hooks in the
// tests: maps the event as the client does and appends one JSON line
// {"event", "words"} to the file named by QUENMAR_HOOK_LOG ("words" is null
// when the event maps to nothing). With QUENMAR_HOOK_SAVE_DIR set it also
// keeps each document as it came, to record fixtures from.
#include "core/HookMapping.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>

#include <time.h>
#include <unistd.h>

extern char** environ;

int main()
{
    std::string document((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    std::map<std::string, std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        std::string text(*entry);
        if (auto equals = text.find('='); equals != std::string::npos)
            environment[text.substr(0, equals)] = text.substr(equals + 1);
    }
    const char* home = std::getenv("HOME");
    auto words = quenmar::hookEventToStatus(document, environment, home ? home : "");

    auto parsed = nlohmann::json::parse(document, nullptr, false);
    std::string event;
    if (parsed.is_object() && parsed.contains("hook_event_name") && parsed["hook_event_name"].is_string())
        event = parsed["hook_event_name"].get<std::string>();
    nlohmann::json line{{"event", event}, {"words", words ? nlohmann::json(*words) : nlohmann::json()}};
    if (const char* log = std::getenv("QUENMAR_HOOK_LOG"))
        std::ofstream(log, std::ios::app) << line.dump() << '\n';
    if (const char* folder = std::getenv("QUENMAR_HOOK_SAVE_DIR")) {
        std::string name = std::string(folder) + "/" + std::to_string(::time(nullptr)) + "-" +
                           std::to_string(::getpid()) + "-" + event + ".json";
        std::ofstream(name) << document;
    }
    return 0;
}
