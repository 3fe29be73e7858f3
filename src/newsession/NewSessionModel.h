#pragma once

#include "model/Group.h"
#include "ui/FolderInput.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace quenmar {

class FolderIndex;

// What the new-session sheet shows and does: the typed query, the folders
// that match it (context, groups, used folders, repositories, extension
// entries) or the completions of a typed path, the selection, and the flow
// that offers a missing folder inside home for creation. Every start ends
// in `onStart`. Main thread only.
class NewSessionModel : public QObject {
    Q_OBJECT
public:
    // One row of the list: a folder, a path completion, an extension entry
    // (with its own `select`) or the row that creates a missing folder.
    struct Candidate {
        QString path;
        std::optional<Group> group;
        QString tag;
        std::optional<QString> title;
        std::optional<QString> detail;
        std::function<void()> select;
        bool isCreate = false;
    };

    using Start = std::function<void(const QString& folder, const std::optional<Group>& group)>;
    // Opens a folder picker at a folder; the answer comes later.
    using FolderPicker = std::function<void(const QString& startFolder, FolderInput::Completion done)>;

    static constexpr int completionLimit = 20;
    static constexpr int folderRowLimit = 60;

    NewSessionModel(QList<Group> groups, QHash<QString, int> counts, QList<Candidate> cloneCandidates,
                    QString startFolder, QString home, FolderIndex& index,
                    QList<QPair<QString, QString>> context = {}, QObject* parent = nullptr);

    const QList<Group>& groups() const { return m_groups; }
    const QHash<QString, int>& counts() const { return m_counts; }
    const QString& query() const { return m_query; }
    const QList<Candidate>& candidates() const { return m_candidates; }
    int selected() const { return m_selected; }
    const std::optional<QString>& notFoundPath() const { return m_notFoundPath; }
    const std::optional<QString>& createTarget() const { return m_createTarget; }
    const std::optional<QString>& confirmPath() const { return m_confirmPath; }
    const std::optional<QString>& createError() const { return m_createError; }
    const QString& startFolder() const { return m_startFolder; }
    const QString& home() const { return m_home; }
    const QList<QPair<QString, QString>>& context() const { return m_context; }
    FolderIndex& index() const { return m_index; }

    Start onStart;
    // The system beep by default; tests count.
    std::function<void()> beep;
    // The desktop's front folder (none on Linux); tests answer instead.
    std::function<void(std::function<void(const std::optional<QString>&)>)> finderSource;
    // The file dialog by default; tests answer instead.
    FolderPicker pickFolder;

    // A different text clears the missing-folder state and searches again.
    void setQuery(const QString& query);
    // Rebuilds the list for the query and selects its first row.
    void search();
    // Asks for the front folder once; it joins the context at the front.
    void loadFinderFolder();

    // Return: the selected row, else the typed folder; a missing one beeps.
    void submit();
    void start(int index);
    void moveSelection(int delta);
    // Tab: the selected row's folder, home written as "~", becomes the query.
    void takeSelection();
    void chooseInFinder();
    // The first dropped local file or folder that exists starts there.
    bool drop(const QList<QUrl>& urls);
    // The create row's action: the first call arms it, the second creates.
    void activateCreate(const QString& target);
    void createFolderAndStart(const QString& path);
    // Creates the offered folder at once; beeps when none is offered.
    void createNow();

    // The extension rows a query keeps: all for an empty query, else those
    // whose title and tag match, best rank first.
    static QList<Candidate> matchingCloneCandidates(const QList<Candidate>& all, const QString& query);

signals:
    // Any field the sheet shows changed.
    void changed();

private:
    void addCreateCandidate(const QString& query);
    QList<Candidate> pathRows(const QString& query, const QHash<QString, Group>& byFolder) const;
    QList<Candidate> nameRows(const QString& query, const QHash<QString, Group>& byFolder) const;
    void setSelected(int selected);
    template <class T> void assign(T& field, const T& value);

    QList<Group> m_groups;
    QHash<QString, int> m_counts;
    QList<Candidate> m_cloneCandidates;
    QString m_query;
    QList<Candidate> m_candidates;
    int m_selected = 0;
    std::optional<QString> m_notFoundPath;
    std::optional<QString> m_createTarget;
    std::optional<QString> m_confirmPath;
    std::optional<QString> m_createError;
    QString m_startFolder;
    QString m_home;
    QList<QPair<QString, QString>> m_context;
    FolderIndex& m_index;
};

}  // namespace quenmar
