#pragma once

#include "newsession/QuickStartMatch.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace quenmar {

class FolderIndex;
struct ClosedSession;
struct Group;
struct Session;

// What the quick-start overlay shows and does: the typed idea with its live
// name match, the decision of the project (by the names alone or with the
// local model's help), and the pick list with the prompt the session gets.
// Every start ends in `onStart`. Main thread only.
class QuickStartModel : public QObject {
    Q_OBJECT
public:
    enum class Phase { idea, thinking, pick };

    // What the local model answered.
    struct Reply {
        // Beyond any list when the model gave no whole number in range.
        int index = -1;
        bool sure = false;
        QString prompt;
        bool operator==(const Reply&) const = default;
    };

    // Asks the local model with a system prompt and a user message; fails
    // with a LocalModelFailure.
    using Ask = std::function<QFuture<QString>(const QString& system, const QString& user)>;

    static constexpr int modelListLimit = 25;

    QuickStartModel(QList<QuickStartCandidate> candidates, std::optional<QString> modelName, Ask ask,
                    QObject* parent = nullptr);

    // Every local project folder the application knows, in first-seen order
    // (groups, sessions, used folders, repositories), with their scores at
    // the index's `now`. Folders that are gone are left out, a group's
    // excepted.
    static QList<QuickStartCandidate> buildCandidates(const QList<Group>& groups, const QList<Session>& sessions,
                                                      const QList<ClosedSession>& closed, const FolderIndex& index,
                                                      const std::function<bool(const QString&)>& isFolder);
    static QStringList ideaWords(const QString& text);
    // Every run of 1 to n neighbouring words, joined without separator.
    static QSet<QString> ngrams(const QStringList& words, int n);
    static QuickStartMatch match(const QString& idea, const QList<QuickStartCandidate>& candidates);

    static const QString& systemPrompt();
    static const QByteArray& replySchema();
    static QString candidateLine(int index, const QuickStartCandidate& candidate);
    static QString modelPrompt(const QString& idea, const QList<QuickStartCandidate>& candidates,
                               std::optional<int> suggested);
    static std::optional<Reply> parseReply(const QString& text);
    // Whether `cleaned` is `idea` with one run of words naming `candidate`
    // taken out.
    static bool isReferenceRemoved(const QString& cleaned, const QString& idea, const QuickStartCandidate& candidate);
    static QString nameOrigin(int topStrength, bool confident);

    const QList<QuickStartCandidate>& candidates() const { return m_candidates; }
    const QString& idea() const { return m_idea; }
    const QuickStartMatch& live() const { return m_live; }
    const QString& filter() const { return m_filter; }
    Phase phase() const { return m_phase; }
    const QList<QuickStartCandidate>& list() const { return m_list; }
    int selected() const { return m_selected; }
    const QString& origin() const { return m_origin; }
    const std::optional<QString>& cleaned() const { return m_cleaned; }
    bool useCleaned() const { return m_useCleaned; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<QString>& modelName() const { return m_modelName; }
    const QList<QuickStartCandidate>& ranked() const { return m_ranked; }
    bool asking() const { return !m_task.isNull(); }

    // The prompt the session starts with.
    QString promptText() const;

    std::function<void(const QuickStartCandidate& candidate, const QString& prompt)> onStart;
    std::function<void()> onClose;
    // The system beep by default; tests count.
    std::function<void()> beep;
    // Whether a sure answer's prompt without the project's name is offered.
    std::function<bool()> stripsReference = [] { return true; };
    // Whether a path is a folder; tests may answer instead.
    std::function<bool(const QString& path)> isFolder;

    void setCandidates(QList<QuickStartCandidate> candidates);
    void setIdea(const QString& idea);
    void setFilter(const QString& filter);

    // Return in each phase.
    void submit();
    void skipModel();
    void startSelected();
    // Escape outside the idea phase.
    void cancel();
    void moveSelection(int delta);
    void pick(int index);
    void toggleCleaned();
    // Decides the project: the model's choice or the names' first, on top
    // of the pick list.
    void resolve(const QuickStartMatch& match, const std::optional<Reply>& reply, const std::optional<QString>& note);

signals:
    void changed();

private:
    void applyFilter();
    void dropTask();
    void setPhase(Phase phase);
    template <class T>
    void assign(T& field, T value);

    QList<QuickStartCandidate> m_candidates;
    QString m_idea;
    QuickStartMatch m_live;
    QString m_filter;
    Phase m_phase = Phase::idea;
    QList<QuickStartCandidate> m_list;
    int m_selected = 0;
    QString m_origin;
    std::optional<QString> m_cleaned;
    bool m_useCleaned = true;
    std::optional<QString> m_error;
    std::optional<QString> m_modelName;
    QList<QuickStartCandidate> m_ranked;
    // Dropped to abandon a request: its reply then changes nothing.
    QPointer<QObject> m_task;
    Ask m_ask;
};

}  // namespace quenmar
