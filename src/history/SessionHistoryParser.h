#pragma once

#include "history/HistorySession.h"

#include <QList>
#include <QString>
#include <QThreadPool>

#include <optional>
#include <string_view>

namespace quenmar {

// Finds Claude Code's transcripts below a configuration folder and brings a
// HistorySession up to date with its file, reading only what was appended
// since the last pass. Stateless and safe on any thread; never writes.
struct SessionHistoryParser {
    // One transcript as the listing found it.
    struct File {
        QString path;
        quint64 size = 0;  // 0 when the file system gives none
        double mtime = 0;  // seconds since 1970; 0 when the file system gives none

        bool operator==(const File&) const = default;
    };

    // A longer line is skipped unread: no transcript line of interest comes
    // near it, and holding one could take all memory.
    static constexpr std::size_t lineLimit = 16 << 20;

    // Searched for as plain bytes in every line before any decoding, so only
    // the few lines of interest are decoded at all.
    static constexpr std::string_view userProbe = R"("type":"user")";
    static constexpr std::string_view toolResultProbe = R"("type":"tool_result")";
    static constexpr std::string_view customTitleProbe = R"("type":"custom-title")";
    static constexpr std::string_view aiTitleProbe = R"("type":"ai-title")";

    // Every "<config>/projects/<project>/<uuid>.jsonl", one level deep, in
    // the order the file system lists them. Lists the project folders on
    // the idle threads of `pool` as well when one is given.
    static QList<File> listTranscripts(const QString& configDirectory, QThreadPool* pool = nullptr);

    // Continues `previous` at its `parsed` offset when the file did not
    // shrink below it, else reads the file afresh. Reads no further than the
    // listed size: lines appended meanwhile are left to the next pass.
    static HistorySession parse(const File& file, const std::optional<HistorySession>& previous);

    // Applies the complete lines of `bytes` to `session` and returns how many
    // bytes that was (up to and including the last line feed). Lines over
    // `lineLimit` are passed over and counted in `skipped`.
    static std::size_t consumeLines(std::string_view bytes, HistorySession& session, std::size_t* skipped = nullptr);

    // ISO 8601 with fractional seconds and "Z" or an offset such as +0100;
    // seconds since 1970.
    static std::optional<double> parseTimestamp(std::string_view text);
};

}  // namespace quenmar
