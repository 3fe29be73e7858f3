// The generated transcripts of the benchmarks: 2,000 files (~500 MB in ~50
// project folders, from a few KB to tens of MB each) made of the line shapes
// of a transcript recorded from Claude Code. Made once per folder and kept.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace quenmar::bench {

// Builds transcripts from one recording by cycling through its lines and swapping in varied texts
// and padding until each file reaches its target size. generate() drives it: sizes() and uuid()
// draw from one seeded generator while Generator has its own, so the file names can be worked out
// again without making the contents. This holds only while the order of the draws stays the same.
inline constexpr int transcripts = 2000;
inline constexpr int projects = 50;
inline constexpr double totalBytes = 500e6;
inline constexpr std::size_t blobBytes = 60 * 1024;
// Has to match the recording letter for letter, as it is searched for as plain text.
inline const char* recordedId = "3f1c2b4a-5d6e-4f70-8a9b-0c1d2e3f4a5b";
inline const char* recordedPrompt = R"("content":"Baue den Parser um")";

// Takes the first `cwd` value up to the next quote: "cwd":"/a/b" gives /a/b. The key has to be
// present.
inline std::string recordedCwd(const std::string& transcript)
{
    const std::string key = R"("cwd":")";
    const std::size_t at = transcript.find(key) + key.size();
    return transcript.substr(at, transcript.find('"', at) - at);
}

// The search resumes behind the inserted text, so `to` may contain `from`, as it does for the blob
// padding. `from` must not be empty, or the loop would never end.
inline void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Each line keeps its newline, so lines can be joined as they are. Text after the last newline is
// dropped.
inline std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        result.push_back(text.substr(start, end - start + 1));
        start = end + 1;
    }
    return result;
}

class Generator {
public:
    explicit Generator(const std::string& recorded) : m_template(lines(recorded)), m_cwd(recordedCwd(recorded)) {}

    // Adds whole lines, so a file can exceed its target by part of a line, which for a padded blob
    // is over 60 KB. The recording needs at least one full line, as the index wraps by the line
    // count.
    std::string transcript(const std::string& id, const std::string& cwd, std::size_t target)
    {
        std::string out;
        for (std::size_t i = 0; out.size() < target; i = (i + 1) % m_template.size())
            out += shape(m_template[i]);
        replaceAll(out, recordedId, id);
        replaceAll(out, m_cwd, cwd);
        return out;
    }

private:
    // One recorded line, its texts replaced and its padding varied.
    std::string shape(const std::string& line)
    {
        // The first matching kind decides; other lines stay as recorded. Prompt and filler hold no
        // quotes or backslashes, so the JSON strings stay intact. A tool result gets 1,000 to
        // 30,999 characters.
        std::string result = line;
        if (result.find(recordedPrompt) != std::string::npos)
            replaceAll(result, recordedPrompt, R"("content":")" + prompt() + '"');
        else if (result.find(R"("type":"api-request-blob")") != std::string::npos)
            replaceAll(result, "<system-reminder>\\n", "<system-reminder>\\n" + filler(blobBytes));
        else if (result.find(R"("type":"tool_result")") != std::string::npos)
            replaceAll(result, "(Bash completed with no output)", filler(1000 + m_random() % 30000));
        return result;
    }

    // Gives 3 to 42 words, since the remainder is 0 to 39.
    std::string prompt()
    {
        static const char* words[] = {"Überprüfe", "den", "Parser", "Café", "größer", "Fehler", "im", "Build",
                                      "naïve", "Lösung", "für", "Caché-Einträge", "schneller", "Test", "déjà",
                                      "Straße", "Export", "Import", "refactor", "Ladezeit", "und", "bitte"};
        std::string text;
        const int count = 3 + static_cast<int>(m_random() % 40);
        for (int i = 0; i < count; ++i) {
            if (i)
                text += ' ';
            text += words[m_random() % std::size(words)];
        }
        return text;
    }

    // Draws single characters, so the padding does not repeat as the sentence would. The sentence
    // has 57 characters, so the index never reaches its terminating null.
    std::string filler(std::size_t bytes)
    {
        std::string text;
        text.reserve(bytes);
        while (text.size() < bytes)
            text += "lorem ipsum dolor sit amet, consectetur adipiscing elit; "[m_random() % 57];
        return text;
    }

    std::vector<std::string> m_template;
    std::string m_cwd;
    std::mt19937 m_random{2026};
};

// The groups make 36 characters plus the terminator. A 32-bit draw shifted by 16 and joined with
// 16 more bits fills the last 12 digits.
inline std::string uuid(std::mt19937& random)
{
    char text[37];
    std::snprintf(text, sizeof text, "%08x-%04x-4%03x-8%03x-%012llx", static_cast<unsigned>(random()),
                  static_cast<unsigned>(random() & 0xffff), static_cast<unsigned>(random() & 0xfff),
                  static_cast<unsigned>(random() & 0xfff),
                  static_cast<unsigned long long>(random()) << 16 | (random() & 0xffff));
    return text;
}

// Sizes from a few KB to tens of MB, most of them small (log-normal, median
// 18 KB), ~500 MB in all.
inline std::vector<std::size_t> sizes(std::mt19937& random)
{
    std::lognormal_distribution<double> spread(std::log(18e3), 2.3);
    std::vector<double> raw;
    for (int i = 0; i < transcripts; ++i)
        raw.push_back(spread(random));
    double scale = 1;
    // Files held at 3 KB or 48 MB do not follow the scale, so one correction can miss the total
    // and it is repeated. A sum of 400 MB multiplies the scale by 1.25.
    for (int round = 0; round < 30; ++round) {
        double sum = 0;
        for (double size : raw)
            sum += std::clamp(size * scale, 3e3, 48e6);
        scale *= totalBytes / sum;
    }
    std::vector<std::size_t> result;
    for (double size : raw)
        result.push_back(static_cast<std::size_t>(std::clamp(size * scale, 3e3, 48e6)));
    return result;
}

// Made once per folder and kept; a folder of another generation is made anew.
inline QStringList generate(const QString& config)
{
    // Changing the seeds, sizes or line shapes needs a new name here, or folders made earlier are
    // kept as they are.
    const QString marker = config + QStringLiteral("/generation-3");
    const bool current = QFile::exists(marker);
    // Deletes everything in `config`, so the folder must belong to the corpus alone.
    if (!current)
        QDir(config).removeRecursively();
    QFile recorded(QStringLiteral(QUENMAR_FIXTURE_DIR "/claude/history/renamed-session.jsonl"));
    recorded.open(QIODevice::ReadOnly);
    Generator generator(recorded.readAll().toStdString());
    std::mt19937 random(7);
    QStringList files;
    // Runs even when the files exist: these draws come before the uuids, and skipping them would
    // change the names.
    const auto targets = sizes(random);
    for (int i = 0; i < transcripts; ++i) {
        const int project = i % projects;
        const std::string cwd = "/home/me/src/projekt-" + std::to_string(project);
        QString folder = config + "/projects/-home-me-src-projekt-" + QString::number(project);
        QDir().mkpath(folder);
        const QString path = folder + '/' + QString::fromStdString(uuid(random)) + ".jsonl";
        QFile file(path);
        if (!current) {
            file.open(QIODevice::WriteOnly);
            // Without the six characters of .jsonl, the file name is also the id inside the file.
            const std::string content = generator.transcript(path.section('/', -1).chopped(6).toStdString(), cwd,
                                                             targets[static_cast<std::size_t>(i)]);
            file.write(content.data(), static_cast<qint64>(content.size()));
        }
        files.append(path);
    }
    // Created last, so an interrupted run leaves no marker and the next one starts afresh.
    QFile(marker).open(QIODevice::WriteOnly);
    return files;
}

}  // namespace quenmar::bench
