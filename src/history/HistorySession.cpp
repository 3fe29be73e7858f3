#include "history/HistorySession.h"

#include "core/Transcript.h"

namespace quenmar {

namespace {

constexpr std::size_t titleLimit = 80;

}  // namespace

QString HistorySession::displayTitle() const
{
    // A custom title that only repeats the folder's name says nothing new.
    if (customTitle && customTitle->compare(lastPathComponent(cwd), Qt::CaseInsensitive) != 0)
        return *customTitle;
    if (aiTitle)
        return *aiTitle;
    if (!prompts.isEmpty()) {
        if (auto title = Transcript::cleanPrompt(prompts.front().toStdString(), titleLimit))
            return QString::fromStdString(*title);
    }
    return sessionId;
}

}  // namespace quenmar
