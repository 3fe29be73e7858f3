#pragma once

#include "localmodels/LocalModelError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace quenmar {

// How a streamed request ended: with an HTTP status (and, when that status is
// not a success, the start of its body), or without a usable reply.
struct StreamEnd {
    std::optional<int> status;
    QByteArray errorBody;
    std::optional<TransportFailure> transport;
};

struct StreamHandlers {
    // A piece of a successful reply's body; false stops the transfer.
    std::function<bool(QByteArrayView)> data;
    // Called once at the end unless `data` stopped the transfer or `stopped`
    // turned true.
    std::function<void(StreamEnd)> end;
    // Asked now and then while the transfer runs; true gives it up.
    std::function<bool()> stopped;
};

// POSTs `jsonBody` to `url` and hands the reply's body over as it arrives,
// all on the transfer engine's thread: a model download streams progress
// lines by the hundred thousand, which Qt's HTTP stack reads at a fraction of
// the socket's pace. The transfer gives up after `idle` without a byte.
void readStream(const QUrl& url, const QByteArray& jsonBody, std::chrono::seconds idle, StreamHandlers handlers);

}  // namespace quenmar
