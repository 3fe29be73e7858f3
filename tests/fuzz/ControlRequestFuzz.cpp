// Feeds arbitrary bytes, as they might arrive on the control socket, to the
// request decoder and hands whatever decodes to the command parser.
#include "core/ControlParser.h"
#include "core/ControlRequest.h"
#include "core/ControlResponse.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto request = quenmar::ControlRequest::decode(bytes);
    if (!request) {
        if (request.error().message != "ungültige Anfrage")
            std::abort();
        return 0;
    }
    // What decoded must survive the way back unchanged.
    if (quenmar::ControlRequest::decode(request->encode()) != request)
        std::abort();

    const auto command = quenmar::parseControlCommand(request->argv);
    const auto reply = command ? quenmar::ControlResponse::ok("")
                               : quenmar::ControlResponse::failure(command.error().message);
    if (quenmar::ControlResponse::decode(reply.encode()) != reply)
        std::abort();
    return 0;
}
