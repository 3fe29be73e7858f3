#pragma once

#include "platform/DeferredText.h"

namespace quenmar {

// Why the application killed an extension's process.
enum class ExtensionKill {
    noReady,    // no "ready" within 3 s of the start
    noPong,     // a ping still unanswered at the next one, 5 s later
    flood,      // a 51st counted message within one second
    longLine,   // a protocol line over 1,048,576 bytes
    inputFull,  // over 1,048,576 bytes waiting for the extension to read
};

// The German end report for the reason.
DeferredText killText(ExtensionKill kill);

}  // namespace quenmar
