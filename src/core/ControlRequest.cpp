/*
 * Converts requests to and from their one-line JSON form. JSON escapes line breaks inside strings,
 * so the newline added at the end is the only raw one and can mark the end of the message for the
 * reader.
 */
#include "core/ControlRequest.h"

#include <nlohmann/json.hpp>

namespace quenmar {

std::string ControlRequest::encode() const
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["argv"] = argv;
    object["cwd"] = cwd;
    // Left out rather than written as null; `decode` reads both forms as no caller.
    if (caller)
        object["caller"] = *caller;
    // Words from the command line need not be UTF-8; they go out repaired
    // rather than not at all.
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + '\n';
}

ControlResult<ControlRequest> ControlRequest::decode(std::string_view bytes)
{
    const auto invalid = [] { return controlFailure("ungültige Anfrage"); };
    // With exceptions turned off, malformed input comes back as a discarded value, which the next
    // test catches.
    const nlohmann::json document = nlohmann::json::parse(bytes, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return invalid();

    const auto argv = document.find("argv");
    const auto cwd = document.find("cwd");
    // Each `end` test must precede the use of its iterator. Other members of the object are
    // ignored, and an empty `argv` is accepted.
    if (argv == document.end() || !argv->is_array() || cwd == document.end() || !cwd->is_string())
        return invalid();

    ControlRequest request;
    request.argv.reserve(argv->size());
    for (const auto& word : *argv) {
        // One word that is not a string rejects the whole request, so later words cannot shift
        // position.
        if (!word.is_string())
            return invalid();
        request.argv.push_back(word.get<std::string>());
    }
    request.cwd = cwd->get<std::string>();

    const auto caller = document.find("caller");
    if (caller != document.end() && !caller->is_null()) {
        if (!caller->is_string())
            return invalid();
        request.caller = caller->get<std::string>();
    }
    return request;
}

}  // namespace quenmar
