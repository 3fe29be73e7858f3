/*
 * Leads from a typed idea to a project folder and a prompt to start with. Known folders are merged
 * by path and scored, then ranked by how well their names fit the idea; `submit` either settles on
 * that ranking or asks the local model first. Both ways end in `resolve`, which puts the chosen
 * project on top of the ranked list, from which the filtered pick list is derived. The pending
 * request hangs on one task object, and deleting that object abandons it. State changes are
 * announced through the single `changed` signal.
 */
#include "newsession/QuickStartModel.h"

#include "localmodels/LocalRequest.h"
#include "model/ClosedSession.h"
#include "model/FolderIndex.h"
#include "model/Group.h"
#include "model/LocalModelFailure.h"
#include "model/PathNames.h"
#include "model/Session.h"
#include "model/TextCompare.h"
#include "platform/Localized.h"
#include "platform/MainThreadContinuation.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quenmar {

namespace {

// The prompt is the quick start's own; the model never sees more than this.
const char* const promptLines[] = {
    R"(You map a user's idea to one of their software projects. Reply with JSON only:)",
    R"({"index": <number of the project from the list, or -1 if none fits>, "sure": <true only if the text clearly names or describes that project>, "prompt": "<the idea without the reference to the project>"})",
    R"(For "prompt": remove only the words that point to the project (e.g. "In Tinkerbot I have the idea that the robot beeps" -> "the robot beeps", "Für Quenmar: Dark Mode einbauen" -> "Dark Mode einbauen"). Keep the language and everything else word for word. If unsure, return the idea unchanged.)",
};

}  // namespace

// `beep` and `isFolder` get working defaults here and can be replaced afterwards. The live match
// stays empty until an idea or new candidates are set.
QuickStartModel::QuickStartModel(QList<QuickStartCandidate> candidates, std::optional<QString> modelName, Ask ask,
                                 QObject* parent)
    : QObject(parent),
      beep([] { QApplication::beep(); }),
      isFolder([](const QString& path) { return QFileInfo(path).isDir(); }),
      m_candidates(std::move(candidates)),
      m_modelName(std::move(modelName)),
      m_ask(std::move(ask))
{
}

// ---- candidates and names

QList<QuickStartCandidate> QuickStartModel::buildCandidates(const QList<Group>& groups, const QList<Session>& sessions,
                                                            const QList<ClosedSession>& closed,
                                                            const FolderIndex& index,
                                                            const std::function<bool(const QString&)>& isFolder)
{
    // The hash merges what several sources know of one folder, while `order` remembers where each
    // was first met, which the hash cannot.
    QHash<QString, QuickStartCandidate> byKey;
    QStringList order;
    const auto add = [&](const QString& path, QuickStartCandidate::Source source,
                         const std::function<void(QuickStartCandidate&)>& merge) {
        // Different spellings of a path must meet in one key, or the same folder would be listed
        // twice. An empty path and the root are no projects.
        const QString key = FolderIndex::normalizePath(path);
        if (key.isEmpty() || key == u"/")
            return;
        auto found = byKey.find(key);
        if (found == byKey.end()) {
            QuickStartCandidate candidate;
            candidate.path = key;
            candidate.name = lastPathComponent(key);
            candidate.source = source;
            candidate.aliases = {candidate.name};
            found = byKey.insert(key, candidate);
            order.append(key);
        } else {
            // The smaller enumerator is the stronger source, so a later, weaker find never
            // downgrades the folder.
            found->source = std::min(found->source, source);
        }
        if (merge)
            merge(*found);
    };

    for (const Group& group : groups) {
        if (group.host)
            continue;
        // When two groups share a folder, the later one supplies name and id, but both names stay
        // aliases and can be matched.
        add(group.cwd, QuickStartCandidate::Source::group, [&](QuickStartCandidate& candidate) {
            candidate.name = group.name;
            candidate.groupId = group.id;
            if (!candidate.aliases.contains(group.name))
                candidate.aliases.append(group.name);
        });
    }
    const auto addSession = [&](const Session& session) {
        if (session.host || session.cwd.isEmpty())
            return;
        add(session.cwd, QuickStartCandidate::Source::session, [&](QuickStartCandidate& candidate) {
            ++candidate.sessions;
            // `startedAt` is divided from milliseconds to the seconds that `lastUsed` holds.
            candidate.lastUsed = std::max(candidate.lastUsed, session.startedAt / 1000);
            // Shell sessions still count as use of the folder; they just contribute no title.
            if (session.id.startsWith(u"shell-") || candidate.titles.size() >= 3)
                return;
            const QString title = session.customName.value_or(session.defaultTitle());
            if (!candidate.titles.contains(title))
                candidate.titles.append(title);
        });
    };
    for (const Session& session : sessions)
        addSession(session);
    for (const ClosedSession& entry : closed)
        addSession(entry.session);
    for (auto use = index.uses().cbegin(); use != index.uses().cend(); ++use) {
        const double last = use->last;
        add(use.key(), QuickStartCandidate::Source::folder,
            [last](QuickStartCandidate& candidate) { candidate.lastUsed = std::max(candidate.lastUsed, last); });
    }
    for (const QString& repo : index.repos())
        add(repo, QuickStartCandidate::Source::repo, {});

    // One point in time for all folders keeps their scores comparable.
    const double now = index.now();
    QList<QuickStartCandidate> kept;
    kept.reserve(order.size());
    for (const QString& key : std::as_const(order)) {
        QuickStartCandidate& candidate = byKey[key];
        // A group's folder stays even when it is missing on disk, which is why `startSelected` has
        // to check again.
        if (candidate.source != QuickStartCandidate::Source::group && !isFolder(candidate.path))
            continue;
        // A group adds 0.5 and each session 0.1 to the index's score: a grouped folder with three
        // sessions gains 0.8.
        candidate.score =
            index.score(candidate.path, now) + (candidate.groupId ? 0.5 : 0) + 0.1 * candidate.sessions;
        kept.append(std::move(candidate));
    }
    return kept;
}

// Splits at whatever is neither letter nor number and normalises the pieces, so "Dark-Mode 2"
// gives "dark", "mode", "2". The words are thus directly comparable with normalised names.
QStringList QuickStartModel::ideaWords(const QString& text)
{
    QStringList words;
    QString piece;
    const auto finish = [&] {
        if (piece.isEmpty())
            return;
        QString word = QuickStartCandidate::normalizeName(piece);
        if (!word.isEmpty())
            words.append(std::move(word));
        piece.clear();
    };
    for (const char32_t character : text.toUcs4()) {
        if (QChar::isLetterOrNumber(character))
            piece += QString::fromUcs4(&character, 1);
        else
            finish();
    }
    // The last word has no separator behind it and would be lost without this call.
    finish();
    return words;
}

// Lets a name written as several words be found: "dark", "mode", "2" with n = 3 give "dark",
// "darkmode", "darkmode2", "mode", "mode2" and "2". Each longer run extends the previous one by a
// word.
QSet<QString> QuickStartModel::ngrams(const QStringList& words, int n)
{
    QSet<QString> runs;
    for (qsizetype start = 0; start < words.size(); ++start) {
        QString run;
        for (qsizetype length = 1; length <= n && start + length <= words.size(); ++length) {
            run += words[start + length - 1];
            runs.insert(run);
        }
    }
    return runs;
}

// Ranks all candidates, including those whose name does not occur in the idea, so the result has
// as many entries as the input.
QuickStartMatch QuickStartModel::match(const QString& idea, const QList<QuickStartCandidate>& candidates)
{
    const QStringList words = ideaWords(idea);
    // Built once for all candidates. Three is the longest run, so a name spread over four words is
    // not found in full.
    const QSet<QString> runs = ngrams(words, 3);
    struct Entry {
        // Points into the caller's list, which must stay unchanged until the ranked copies are
        // made.
        const QuickStartCandidate* candidate;
        int strength;
        QString lowerPath;
    };
    std::vector<Entry> entries;
    entries.reserve(std::size_t(candidates.size()));
    int strong = 0;
    for (const QuickStartCandidate& candidate : candidates) {
        const int strength = QuickStartCandidate::strength(words, runs, candidate);
        strong += strength == 2 ? 1 : 0;
        // The lower-case path is computed once here instead of in each comparison of the sort.
        entries.push_back({&candidate, strength, candidate.path.toLower()});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.strength != b.strength)
            return a.strength > b.strength;
        // The source counts just among name matches. Without one, a repository scoring 1.2 goes
        // before a group scoring 0.7; with equal strength above 0 the group goes first.
        if (a.strength > 0 && a.candidate->source != b.candidate->source)
            return a.candidate->source < b.candidate->source;
        if (a.candidate->score != b.candidate->score)
            return a.candidate->score > b.candidate->score;
        if (a.candidate->lastUsed != b.candidate->lastUsed)
            return a.candidate->lastUsed > b.candidate->lastUsed;
        return a.lowerPath < b.lowerPath;
    });
    QuickStartMatch result;
    result.ranked.reserve(qsizetype(entries.size()));
    for (const Entry& entry : entries)
        result.ranked.append(*entry.candidate);
    result.topStrength = entries.empty() ? 0 : entries.front().strength;
    // Two full matches leave `topStrength` at 2 but `confident` false, because the name alone
    // cannot tell them apart.
    result.confident = strong == 1;
    return result;
}

// ---- the local model's part

const QString& QuickStartModel::systemPrompt()
{
    static const QString prompt = QStringList{QString::fromUtf8(promptLines[0]), QString::fromUtf8(promptLines[1]),
                                              QString::fromUtf8(promptLines[2])}
                                      .join(u'\n');
    return prompt;
}

// Describes the object `parseReply` reads. The schema requires all three fields, while the parser
// insists on `index` alone and takes false and an empty prompt for the others.
const QByteArray& QuickStartModel::replySchema()
{
    static const QByteArray schema = [] {
        const auto typed = [](const char* type) { return QJsonObject{{u"type"_qs, QString::fromLatin1(type)}}; };
        const QJsonObject object{
            {u"type"_qs, u"object"_qs},
            {u"properties"_qs,
             QJsonObject{{u"index"_qs, typed("integer")}, {u"sure"_qs, typed("boolean")}, {u"prompt"_qs, typed("string")}}},
            {u"required"_qs, QJsonArray{u"index"_qs, u"sure"_qs, u"prompt"_qs}}};
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    }();
    return schema;
}

QString QuickStartModel::candidateLine(int index, const QuickStartCandidate& candidate)
{
    QStringList parts{QString::number(index) + u": "_qs + candidate.name, abbreviateHome(candidate.path)};
    // Unknown values are left out rather than shown as zero; a `lastUsed` of 0 would otherwise
    // read as a date in 1970.
    if (candidate.sessions > 0)
        parts.append(QString::number(candidate.sessions) + u" sessions"_qs);
    if (candidate.lastUsed > 0)
        parts.append(u"last used "_qs +
                     QDateTime::fromSecsSinceEpoch(qint64(candidate.lastUsed)).toString(u"yyyy-MM-dd"_qs));
    if (!candidate.titles.isEmpty())
        parts.append(u"recent: "_qs + candidate.titles.mid(0, 2).join(u"; "_qs));
    return parts.join(u" | "_qs);
}

// Numbers the lines by list position. The model's index therefore fits `resolve` as long as the
// list passed here is the beginning of the ranking used there.
QString QuickStartModel::modelPrompt(const QString& idea, const QList<QuickStartCandidate>& candidates,
                                     std::optional<int> suggested)
{
    QStringList lines;
    lines.reserve(candidates.size());
    for (int i = 0; i < candidates.size(); ++i)
        lines.append(candidateLine(i, candidates[i]));
    QString message = u"Projects:\n"_qs + lines.join(u'\n');
    if (suggested)
        message += u"\n\nName search suggests: "_qs + QString::number(*suggested);
    return message + u"\n\nIdea: "_qs + idea;
}

std::optional<QuickStartModel::Reply> QuickStartModel::parseReply(const QString& text)
{
    const std::optional<QJsonObject> object = extractJSONObject(text);
    if (!object)
        return std::nullopt;
    const QJsonValue index = object->value(u"index"_qs);
    if (!index.isDouble())
        return std::nullopt;
    Reply reply;
    // 2.5 or 1e30 names no project; read as a plain integer they would name
    // the first.
    const double number = index.toDouble();
    // The range is tested before the cast, because converting a double that does not fit into an
    // int is undefined.
    const bool whole = std::isfinite(number) && std::trunc(number) == number &&
                       number >= double(std::numeric_limits<int>::min()) &&
                       number <= double(std::numeric_limits<int>::max());
    // The largest int lies beyond the list bound in `resolve`, so such a reply leaves the names'
    // choice standing. It must not become negative, which would mean that no project fits.
    reply.index = whole ? int(number) : std::numeric_limits<int>::max();
    reply.sure = object->value(u"sure"_qs).toBool(false);
    reply.prompt = object->value(u"prompt"_qs).toString();
    return reply;
}

// Guards against a model that rewrites the idea. Words are compared, not characters, so changed
// punctuation or case alone does not reject the text.
bool QuickStartModel::isReferenceRemoved(const QString& cleaned, const QString& idea,
                                         const QuickStartCandidate& candidate)
{
    const QStringList cw = ideaWords(cleaned);
    const QStringList iw = ideaWords(idea);
    // At least two words must remain and at least one must be gone. The second condition also
    // keeps the indexing of `iw` below within bounds.
    if (cw.size() < 2 || cw.size() >= iw.size())
        return false;
    qsizetype prefix = 0;
    while (prefix < cw.size() && cw[prefix] == iw[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < cw.size() && cw[cw.size() - 1 - suffix] == iw[iw.size() - 1 - suffix])
        ++suffix;
    // Common beginning and common end must together cover the cleaned text, otherwise something
    // was changed or more than one run was cut. They may overlap when words repeat, hence no test
    // for equality.
    if (prefix + suffix < cw.size())
        return false;
    const qsizetype u = std::min(cw.size(), prefix);
    // For "In Tinkerbot the robot beeps" and "the robot beeps", prefix is 0 and suffix 3, so the
    // first 5 - 3 = 2 words were removed, and their runs contain "tinkerbot".
    const QStringList removed = iw.mid(u, iw.size() - (cw.size() - u) - u);
    const QSet<QString> runs = ngrams(removed, 3);
    return std::any_of(candidate.aliases.begin(), candidate.aliases.end(), [&](const QString& alias) {
        const QString name = QuickStartCandidate::normalizeName(alias);
        // Stop words are not excluded here as they are in `strength`: the project is already
        // chosen, so "docs" may well be its name.
        return QuickStartCandidate::characterCount(name) >= 3 && runs.contains(name);
    });
}

QString QuickStartModel::nameOrigin(int topStrength, bool confident)
{
    if (topStrength >= 2)
        return confident ? localized("erkannt am Namen im Text") : localized("mehrere Projekte passen zum Namen");
    if (topStrength == 1)
        return localized("ähnlicher Name im Text, bitte prüfen");
    return localized("kein Projekt im Text erkannt · zuletzt benutzte zuerst");
}

// ---- state

template <class T>
void QuickStartModel::assign(T& field, T value)
{
    if (field == value)
        return;
    field = std::move(value);
    emit changed();
}

QString QuickStartModel::promptText() const
{
    if (m_useCleaned && m_cleaned)
        return *m_cleaned;
    return m_idea.trimmed();
}

void QuickStartModel::setCandidates(QList<QuickStartCandidate> candidates)
{
    assign(m_candidates, std::move(candidates));
    // Outside the idea phase the ranking on screen belongs to the submitted idea and is left as it
    // is.
    if (m_phase == Phase::idea)
        assign(m_live, match(m_idea, m_candidates));
}

void QuickStartModel::setIdea(const QString& idea)
{
    if (idea == m_idea)
        return;
    // Stored before `cancel`, whose signals would otherwise show listeners the old text. A running
    // request was made for that old text, so its answer is no longer wanted.
    m_idea = idea;
    if (m_phase == Phase::thinking)
        cancel();
    assign(m_live, match(m_idea, m_candidates));
    // Needed even when the live match came out equal, since the idea itself was set without
    // `assign`.
    emit changed();
}

void QuickStartModel::setFilter(const QString& filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    applyFilter();
    emit changed();
}

void QuickStartModel::setPhase(Phase phase)
{
    assign(m_phase, phase);
}

void QuickStartModel::dropTask()
{
    // Deleting null does nothing, so no request needs to be pending. The `QPointer` clears itself,
    // which also turns `asking` false.
    delete m_task.data();
}

void QuickStartModel::submit()
{
    const QString text = m_idea.trimmed();
    if (text.isEmpty()) {
        beep();
        return;
    }
    const QuickStartMatch names = match(text, m_candidates);
    m_ranked = names.ranked;
    // Results of an earlier submit must not carry over: a cleaned prompt from another idea would
    // be started by `promptText`.
    assign(m_cleaned, std::optional<QString>());
    assign(m_useCleaned, true);
    assign(m_error, std::optional<QString>());
    // A confident name match still asks when references are to be stripped; the answer can then
    // change the prompt but not the project. Without a model, without candidates or with nothing
    // left to ask, the names decide at once.
    const bool asks = m_ask && !m_candidates.isEmpty() && (!names.confident || stripsReference());
    if (!asks) {
        resolve(names, std::nullopt, std::nullopt);
        return;
    }
    dropTask();
    auto* task = new QObject(this);
    m_task = task;
    setPhase(Phase::thinking);
    // The model gets the first 25 of the ranking. Index 0 is suggested if the best name matched at
    // least partly.
    const QString message = modelPrompt(text, names.ranked.mid(0, modelListLimit),
                                        names.topStrength >= 1 ? std::optional(0) : std::nullopt);
    // All three are bound to the task before the request starts: an answer
    // that is there at once resolves, and so drops the task, inside `then`.
    auto onReply = whileAlive(task, [this, names](const QString& answer) {
        // `names` was captured by value, so the reply's index still refers to the list the model
        // saw, even if the candidates have been replaced since.
        const std::optional<Reply> reply = parseReply(answer);
        resolve(names, reply, reply ? std::nullopt : std::optional(localized("Antwort nicht lesbar")));
    });
    auto onFailure = whileAlive(
        task, [this, names](const LocalModelFailure& failure) { resolve(names, std::nullopt, failure.text()); });
    auto onOtherFailure =
        whileAlive(task, [this, names] { resolve(names, std::nullopt, localized("Antwort nicht lesbar")); });
    // The typed handler has to come first: the one without a parameter takes any failure and would
    // leave it nothing to handle.
    m_ask(systemPrompt(), message)
        .then(mainThreadContext(), std::move(onReply))
        .onFailed(mainThreadContext(), std::move(onFailure))
        .onFailed(mainThreadContext(), std::move(onOtherFailure));
}

// Decides by names while a request may still be running. Dropping the task first keeps a late
// answer from overriding the result.
void QuickStartModel::skipModel()
{
    dropTask();
    resolve(match(m_idea, m_candidates), std::nullopt, localized("übersprungen"));
}

void QuickStartModel::resolve(const QuickStartMatch& names, const std::optional<Reply>& reply,
                              const std::optional<QString>& note)
{
    m_ranked = names.ranked;
    std::optional<QuickStartCandidate> chosen;
    if (!m_ranked.isEmpty())
        chosen = m_ranked.first();
    QString origin = nameOrigin(names.topStrength, names.confident);
    const QString model = m_modelName.value_or(QString());
    // The model saw no more than `modelListLimit` lines. With 40 candidates an index of 30 was
    // never offered and is ignored.
    const qsizetype bound = std::min<qsizetype>(modelListLimit, m_ranked.size());
    // A negative index rejects all projects, yet the names' first stays chosen so that the list
    // has a starting point; just the explanation changes.
    if (reply && reply->index < 0) {
        if (!names.confident)
            origin = localized("%1 findet kein passendes Projekt · zuletzt benutzte zuerst").arg(model);
    } else if (reply && reply->index < bound && !names.confident) {
        // Reached if no single name settled the matter; a confident name match overrules the
        // model's index.
        chosen = m_ranked[reply->index];
        origin = reply->sure ? localized("erkannt von %1").arg(model) : localized("%1 vermutet, bitte prüfen").arg(model);
    } else if (!names.confident && note) {
        origin += u" · "_qs + localized("Modell: %1").arg(*note);
    }
    assign(m_origin, origin);
    // The prompt is checked against the project finally chosen. If the model meant another one
    // than a confident name match, its text normally fails here and the idea stays whole.
    if (reply && reply->sure && chosen && stripsReference() && isReferenceRemoved(reply->prompt, m_idea, *chosen))
        assign(m_cleaned, std::optional(reply->prompt.trimmed()));
    if (chosen) {
        // Moves the choice to the front and keeps the rest in order: choosing C from A, B, C, D
        // gives C, A, B, D. `chosen` is a copy and so survives the removal.
        m_ranked.removeOne(*chosen);
        m_ranked.prepend(*chosen);
    }
    dropTask();
    setPhase(Phase::pick);
    // A filter left from an earlier pick could hide the chosen project. Filter, list and selection
    // are written without `assign`, so the last signal announces them.
    m_filter.clear();
    applyFilter();
    emit changed();
}

void QuickStartModel::applyFilter()
{
    const QString query = trimBlanks(m_filter);
    if (query.isEmpty()) {
        m_list = m_ranked;
    } else {
        std::vector<std::pair<int, qsizetype>> kept;
        for (qsizetype i = 0; i < m_ranked.size(); ++i) {
            // Searching path and name together also finds a group whose name differs from its
            // folder's.
            const std::optional<int> rank =
                FolderIndex::matchRank(query, m_ranked[i].path + u'/' + m_ranked[i].name);
            if (rank && *rank <= 2)
                kept.emplace_back(*rank, i);
        }
        // Better ranks come first and ties keep their order: ranks 2, 0, none, 0 list the entries
        // 1, 3, 0.
        std::stable_sort(kept.begin(), kept.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        m_list.clear();
        m_list.reserve(qsizetype(kept.size()));
        for (const auto& [rank, i] : kept)
            m_list.append(m_ranked[i]);
    }
    // A shorter list could leave the old selection past its end. On an empty list 0 is invalid
    // too, which `startSelected` checks.
    m_selected = 0;
}

// Returns to typing with the idea kept. The task goes first, so no answer can move the phase on to
// `pick` afterwards.
void QuickStartModel::cancel()
{
    dropTask();
    setPhase(Phase::idea);
    assign(m_filter, QString());
    assign(m_error, std::optional<QString>());
}

void QuickStartModel::moveSelection(int delta)
{
    // With an empty list `last` would be -1, and `std::clamp` requires its lower bound not to
    // exceed the upper. The selection stops at both ends: in a list of five, 4 + 1 stays 4.
    const int last = std::max<int>(0, int(m_list.size()) - 1);
    assign(m_selected, std::clamp(m_selected + delta, 0, last));
}

// Takes a position in the filtered list, not in the ranking. One outside is ignored without a
// beep.
void QuickStartModel::pick(int index)
{
    if (index < 0 || index >= m_list.size())
        return;
    assign(m_selected, index);
    startSelected();
}

void QuickStartModel::toggleCleaned()
{
    if (!m_cleaned) {
        beep();
        return;
    }
    // Switches `promptText` between the two texts; neither is altered, so switching back is
    // possible.
    assign(m_useCleaned, !m_useCleaned);
}

void QuickStartModel::startSelected()
{
    if (m_selected < 0 || m_selected >= m_list.size()) {
        beep();
        return;
    }
    // A copy, since `onStart` may change the list while it still uses the candidate.
    const QuickStartCandidate candidate = m_list[m_selected];
    // Checked at the last moment, as the folder may have vanished since the list was built. On
    // failure the phase stays as it is, and another project can be picked.
    if (isFolder(candidate.path)) {
        if (onStart)
            onStart(candidate, promptText());
        return;
    }
    assign(m_error, std::optional(localized("%1 existiert nicht mehr").arg(abbreviateHome(candidate.path))));
    beep();
}

}  // namespace quenmar
