/*
 * Lays out a Claude configuration folder on disk and makes the JSON lines that go into its
 * transcripts. Tests join lines into a text, write it through ClaudeProjects and pass the path to
 * listed(), which yields the entry the parser takes as input.
 */
#pragma once

#include "history/SessionHistoryParser.h"
#include "support/Fixtures.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace quenmar::test {

// A Claude configuration folder with transcripts below projects/.
class ClaudeProjects {
public:
    explicit ClaudeProjects(std::filesystem::path config) : m_config(std::move(config)) {}

    const std::filesystem::path& config() const { return m_config; }
    QString configText() const { return QString::fromStdString(m_config.string()); }

    std::filesystem::path transcript(const std::string& project, const std::string& id) const
    {
        return m_config / "projects" / project / (id + ".jsonl");
    }
    std::filesystem::path write(const std::string& project, const std::string& id, const std::string& content) const
    {
        auto path = transcript(project, id);
        writeFile(path, content);
        return path;
    }

private:
    std::filesystem::path m_config;
};

// One transcript line as Claude Code writes it: compact JSON and a line feed.
inline std::string line(const nlohmann::json& object)
{
    return object.dump() + "\n";
}

// The default time carries a fraction because the parser takes no time from a stamp without one.
inline nlohmann::json userObject(const std::string& text, const std::string& timestamp = "2025-03-01T14:05:09.123Z",
                                 const std::string& cwd = "/work/demo")
{
    return {{"type", "user"},
            {"message", {{"role", "user"}, {"content", text}}},
            {"timestamp", timestamp},
            {"cwd", cwd},
            {"origin", {{"kind", "human"}}}};
}

inline std::string userLine(const std::string& text, const std::string& timestamp = "2025-03-01T14:05:09.123Z",
                            const std::string& cwd = "/work/demo")
{
    return line(userObject(text, timestamp, cwd));
}

// The listing entry of one file, as a scan would see it now.
inline SessionHistoryParser::File listed(const std::filesystem::path& path)
{
    auto status = std::filesystem::status(path);
    // Asking for the size of a file that does not exist would throw, so that case counts as 0.
    const auto size = std::filesystem::exists(status) ? std::filesystem::file_size(path) : 0;
    // Three steps up lead from the transcript past its project folder and projects/ to the
    // configuration folder.
    for (const auto& file : SessionHistoryParser::listTranscripts(
             QString::fromStdString(path.parent_path().parent_path().parent_path().string()))) {
        if (file.path == QString::fromStdString(path.string()))
            return file;
    }
    // A file the listing passes over, or one that is gone, still gets an entry, with time 0.
    return {QString::fromStdString(path.string()), size, 0};
}

}  // namespace quenmar::test
