/*
 * Gives the new-session tests a model whose surroundings they control. A test first makes folders
 * and writes the uses and repositories as JSON, then calls model(), which creates the index if
 * there is none, connects the callbacks to the recording fields and runs a first search. The index
 * outlives a single model() call, so a test that rewrites the files resets m_index before it
 * builds the next model.
 */
#pragma once

// A new-session model over real folders in a temporary home, with an index
// whose repositories and uses the test writes, a clock it sets, and the
// starts, beeps and picker requests recorded.
#include "model/FolderIndex.h"
#include "newsession/NewSessionModel.h"

#include "ui/UiFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace quenmar::test {

class NewSessionKit : public UiTest {
protected:
    // Fixed time in seconds for the index. A use written with age 60 gets the time 1'799'999'940,
    // so the age stays exact however long a test runs.
    static constexpr double now = 1'800'000'000;

    struct Started {
        QString folder;
        std::optional<QString> group;
        bool operator==(const Started&) const = default;
    };

    QString home() const { return QDir::homePath(); }
    QString dataFolder() const { return QString::fromStdString(m_home.dataFolder().string()); }
    // An absolute path is used as it is, any other goes below home. Missing parents are made too.
    QString make(const QString& relative) const
    {
        const QString path = relative.startsWith(u'/') ? relative : home() + u'/' + relative;
        QDir().mkpath(path);
        return path;
    }
    void writeRepos(const QStringList& repos) const
    {
        QDir().mkpath(dataFolder());
        QFile file(dataFolder() + u"/folders.json"_qs);
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(QJsonArray::fromStringList(repos)).toJson());
    }
    // (path, count, seconds before now)
    void writeUses(const QList<std::tuple<QString, int, double>>& uses) const
    {
        QJsonObject object;
        for (const auto& [path, count, age] : uses)
            object.insert(path, QJsonObject{{u"count"_qs, count}, {u"last"_qs, now - age}});
        QDir().mkpath(dataFolder());
        QFile file(dataFolder() + u"/folders-uses.json"_qs);
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(object).toJson());
    }
    FolderIndex& index()
    {
        // The clock is replaced right after construction, before the model receives the index.
        if (!m_index) {
            m_index = std::make_unique<FolderIndex>(dataFolder());
            m_index->now = [] { return now; };
        }
        return *m_index;
    }
    static Group group(const QString& id, const QString& name, const QString& cwd,
                       std::optional<QString> host = std::nullopt)
    {
        return Group{id, name, u"#89b4fa"_qs, cwd, {}, false, std::move(host)};
    }

    struct Options {
        QList<Group> groups;
        QHash<QString, int> counts;
        QList<NewSessionModel::Candidate> clones;
        QList<QPair<QString, QString>> context;
        QString startFolder;  // outside home when empty: no bare name is offered for creation
        QString home;         // the real home when empty
    };
    // Replaces the model held here, so a reference from an earlier call is dead unless a view has
    // taken that model.
    NewSessionModel& model(Options options = {})
    {
        m_model = std::make_unique<NewSessionModel>(
            options.groups, options.counts, options.clones,
            options.startFolder.isEmpty() ? u"/nonexistent-start/"_qs : options.startFolder,
            options.home.isEmpty() ? home() : options.home, index(), options.context);
        // Keeps only the group's id, which lets a test compare whole Started values.
        m_model->onStart = [this](const QString& folder, const std::optional<Group>& group) {
            started.append({folder, group ? std::optional(group->id) : std::nullopt});
        };
        m_model->beep = [this] { ++beeps; };
        // The answer is stored, not given, so a test decides when it arrives, for example after
        // the user has moved the selection. The folder picker below works the same way.
        m_model->finderSource = [this](std::function<void(const std::optional<QString>&)> answer) {
            finderAnswer = std::move(answer);
        };
        m_model->pickFolder = [this](const QString& folder, FolderInput::Completion done) {
            pickedFrom.append(folder);
            pickerAnswer = std::move(done);
        };
        m_model->search();
        return *m_model;
    }
    // Reads m_model, so it must not be called once a view has taken the model.
    QStringList paths() const
    {
        QStringList list;
        for (const NewSessionModel::Candidate& row : m_model->candidates())
            list.append(row.path);
        return list;
    }
    static NewSessionModel::Candidate extension(const QString& id, const QString& title, const QString& tag)
    {
        return {u"ext:demo:"_qs + id, std::nullopt, tag, title, std::nullopt, [] {}, false};
    }

    // Declared before the model, so the index is destroyed after the model that was built with it.
    std::unique_ptr<FolderIndex> m_index;
    std::unique_ptr<NewSessionModel> m_model;
    QList<Started> started;
    int beeps = 0;
    std::function<void(const std::optional<QString>&)> finderAnswer;
    QStringList pickedFrom;
    FolderInput::Completion pickerAnswer;
};

}  // namespace quenmar::test
