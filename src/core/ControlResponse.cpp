#include "core/ControlResponse.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace quenmar {

ControlResponse ControlResponse::ok(std::string_view text)
{
    ControlResponse response;
    response.standardOutput = std::string(text);
    if (!text.empty() && !text.ends_with('\n'))
        response.standardOutput += '\n';
    return response;
}

ControlResponse ControlResponse::failure(std::string_view message)
{
    return ControlResponse{1, {}, "quenmar: " + std::string(message) + '\n'};
}

ControlResponse ControlResponse::invalidRequest()
{
    return failure("ungültige Anfrage");
}

ControlResponse ControlResponse::tooLong()
{
    return failure(tooLongText);
}

ControlResponse ControlResponse::quitting()
{
    return failure("Quenmar beendet sich");
}

ControlResponse ControlResponse::starting()
{
    // The client retries on this status and shows nothing of it, hence no
    // prefix.
    return ControlResponse{statusStarting, {}, "Quenmar startet noch\n"};
}

std::string ControlResponse::encode() const
{
    try {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        object["status"] = status;
        object["stdout"] = standardOutput;
        object["stderr"] = standardError;
        // Terminal text may hold broken UTF-8; it goes out repaired.
        return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + '\n';
    } catch (const std::exception&) {
        return "\n";
    }
}

ControlResult<ControlResponse> ControlResponse::decode(std::string_view bytes)
{
    const auto invalid = [] { return controlFailure("unlesbare Antwort von Quenmar"); };
    const nlohmann::json document = nlohmann::json::parse(bytes, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return invalid();

    const auto status = document.find("status");
    const auto out = document.find("stdout");
    const auto err = document.find("stderr");
    if (status == document.end() || !status->is_number_integer() || out == document.end()
        || !out->is_string() || err == document.end() || !err->is_string())
        return invalid();

    const bool negative = status->is_number_unsigned() ? false : status->get<std::int64_t>() < 0;
    if (negative ? status->get<std::int64_t>() < std::numeric_limits<std::int32_t>::min()
                 : status->get<std::uint64_t>() > std::numeric_limits<std::int32_t>::max())
        return invalid();

    return ControlResponse{static_cast<std::int32_t>(status->get<std::int64_t>()),
                           out->get<std::string>(), err->get<std::string>()};
}

}  // namespace quenmar
