#include "model/SettingsDefaults.h"

#include "platform/Localized.h"
#include "platform/Log.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <cerrno>
#include <expected>
#include <utility>

namespace quenmar {

namespace {

// Raw data has no JSON form of its own; it is kept as an object holding
// only this key with the data in Base64.
const QString dataTag = QStringLiteral("@data");

QVariant fromJson(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array: {
        QVariantList list;
        for (const QJsonValue& element : value.toArray())
            list.append(fromJson(element));
        return list;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        if (object.size() == 1 && object.value(dataTag).isString())
            return QByteArray::fromBase64(object.value(dataTag).toString().toLatin1());
        QVariantMap map;
        for (auto it = object.begin(); it != object.end(); ++it)
            map.insert(it.key(), fromJson(it.value()));
        return map;
    }
    default:
        return {};
    }
}

QJsonValue toJson(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Float:
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QByteArray:
        return QJsonObject{{dataTag, QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant& element : value.toList())
            array.append(toJson(element));
        return array;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            object.insert(it.key(), toJson(it.value()));
        return object;
    }
    default:
        return value.toString();
    }
}

// The settings in `bytes`, or why they are none: a blank file holds none.
std::expected<QVariantMap, QString> parseSettings(const QByteArray& text)
{
    QVariantMap map;
    if (text.trimmed().isEmpty())
        return map;
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isObject())
        return std::unexpected(localized("kein JSON-Objekt"));
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QVariant value = fromJson(it.value());
        if (value.isValid())
            map.insert(it.key(), value);
    }
    return map;
}

// Whether two values are written alike: a number read back from the file
// as a double is the integer it was set as.
bool sameInFile(const QVariant& a, const QVariant& b)
{
    const auto text = [](const QVariant& value) {
        return QJsonDocument(QJsonArray{toJson(value)}).toJson(QJsonDocument::Compact);
    };
    return a.typeId() == b.typeId() ? a == b : text(a) == text(b);
}

QByteArray settingsText(const QVariantMap& values)
{
    QJsonObject object;
    for (auto it = values.begin(); it != values.end(); ++it)
        object.insert(it.key(), toJson(it.value()));
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// A file being written reads damaged or empty for a moment: it is read again
// after a short while, as long as it keeps changing.
constexpr auto settleDelay = std::chrono::milliseconds(20);
constexpr int settleLooks = 3;
// A file a write took away is looked at again after these times since it
// went, and then let go.
constexpr auto firstLook = std::chrono::milliseconds(50);
constexpr auto lastLook = std::chrono::seconds(1);
// Each one more write, when the file keeps changing under the writer.
constexpr int writeAttempts = 4;

bool unfinished(const SettingsFile::Found& found)
{
    if (found.refusal)
        return false;
    return !parseSettings(found.bytes) || found.bytes.trimmed().isEmpty();
}

std::atomic<SettingsDefaults*> redirected{nullptr};

}  // namespace

SettingsDefaults::SettingsDefaults(const QString& filePath) : m_path(filePath), m_file(filePath, sizeLimit)
{
    loadAtStart();
}

SettingsDefaults::~SettingsDefaults()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_writer.joinable())
            return;
        m_stopping = true;
    }
    m_wake.notify_all();
    m_writer.join();
}

void SettingsDefaults::loadAtStart()
{
    m_known = m_file.read();
    m_known.file.reset();
    if (m_known.refusal) {
        refuse(m_known.refusal, refusalText(*m_known.refusal, sizeLimit), true);
        if (m_known.refusal != FileRefusal::unreadable)
            m_known = SettingsFile::Found{FileRefusal::missing, {}, {}, {}};
        return;
    }
    const auto parsed = parseSettings(m_known.bytes);
    if (parsed) {
        m_values = *parsed;
        return;
    }
    setAside(parsed.error(), true);
    m_known = SettingsFile::Found{FileRefusal::missing, {}, {}, {}};
}

// Nothing at the path is nothing to keep; a file that cannot be read stays
// where it is and is never written; anything else is set aside.
void SettingsDefaults::refuse(std::optional<FileRefusal> refusal, const QString& reason, bool atStart)
{
    if (refusal == FileRefusal::missing)
        return;
    if (refusal == FileRefusal::unreadable) {
        m_protected = true;
        notify(localized("Einstellungsdatei %1 ist nicht lesbar: sie bleibt unverändert, Einstellungen werden nicht "
                         "gespeichert")
                   .arg(QFileInfo(m_path).fileName()));
        return;
    }
    setAside(reason, atStart);
}

void SettingsDefaults::setAside(const QString& reason, bool atStart)
{
    const auto aside = m_file.setAside();
    if (!aside) {
        m_protected = true;
        notify(localized("Einstellungsdatei %1 ist unbrauchbar (%2) und lässt sich nicht beiseitelegen: "
                         "Einstellungen werden nicht gespeichert")
                   .arg(QFileInfo(m_path).fileName(), reason));
        return;
    }
    notifySetAside(reason, *aside, atStart);
}

void SettingsDefaults::notifySetAside(const QString& reason, const QString& aside, bool atStart)
{
    const QString name = QFileInfo(m_path).fileName();
    const QString asideName = QFileInfo(aside).fileName();
    notify(atStart ? localized("Einstellungsdatei %1 war unbrauchbar (%2) und liegt jetzt als %3 daneben; "
                               "es gelten die Standardwerte")
                         .arg(name, reason, asideName)
                   : localized("Einstellungsdatei %1 wurde von außen unbrauchbar (%2) und liegt jetzt als %3 "
                               "daneben; die Einstellungen von Quenmar werden neu geschrieben")
                         .arg(name, reason, asideName));
}

void SettingsDefaults::change(const QString& key, const std::optional<QVariant>& value)
{
    std::unique_lock lock(m_mutex);
    const auto stored = m_values.constFind(key);
    const bool same = stored == m_values.constEnd() ? !value : value && sameInFile(*stored, *value);
    if (same)
        return;
    if (value)
        m_values.insert(key, *value);
    else
        m_values.remove(key);
    m_unsaved.insert(key, ++m_changes);
    schedule(lock);
}

// Every change starts the pause after which the burst is written again;
// the first one also bounds how long the burst may wait.
void SettingsDefaults::schedule(std::unique_lock<std::mutex>&)
{
    if (!m_writer.joinable())
        m_writer = std::thread([this] { runWriter(); });
    const bool began = beginBurst();
    m_lastChange = Clock::now();
    // The writer's deadline only moves later with a further change.
    if (began)
        m_wake.notify_all();
}

bool SettingsDefaults::beginBurst()
{
    if (m_burstBegan)
        return false;
    m_burstBegan = m_lastChange = Clock::now();
    return true;
}

bool SettingsDefaults::pending() const
{
    return m_changes > m_handled || m_lateEdit.has_value() || m_retry;
}

std::optional<SettingsDefaults::Clock::time_point> SettingsDefaults::writeDue() const
{
    if (!pending() || !m_burstBegan)
        return std::nullopt;
    return std::min(m_lastChange + m_pause, *m_burstBegan + m_pause * longestGathering);
}

void SettingsDefaults::runWriter()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_stopping || m_flushRequests > m_flushesDone) {
            settleFlush(lock);
            if (m_stopping)
                return;
            continue;
        }
        if (pending())
            beginBurst();
        const auto now = Clock::now();
        if (const auto due = writeDue(); due && now >= *due) {
            writeBatch(lock);
            continue;
        }
        const auto deadline = nextDeadline();
        if (deadline && now >= *deadline) {
            lookAtDisplaced(lock, false);
            continue;
        }
        if (deadline)
            m_wake.wait_until(lock, *deadline);
        else
            m_wake.wait(lock);
    }
}

// When a burst is due or a file taken away is to be looked at again.
std::optional<SettingsDefaults::Clock::time_point> SettingsDefaults::nextDeadline() const
{
    std::optional<Clock::time_point> next = writeDue();
    for (const Displaced& displaced : m_displaced) {
        const auto due = displaced.since + (displaced.looks == 0 ? std::chrono::milliseconds(firstLook) : lastLook);
        next = next ? std::min(*next, due) : due;
    }
    return next;
}

// Everything changed so far goes out, and an edit found in a file taken
// away takes one more write (a bounded number of them).
void SettingsDefaults::settleFlush(std::unique_lock<std::mutex>& lock)
{
    const quint64 request = m_flushRequests;
    // What a failed write left due gets one more try.
    m_retry = m_retry || (m_saveError && !m_unsaved.isEmpty());
    for (int round = 0; round < writeAttempts; ++round) {
        if (pending())
            writeBatch(lock);
        lookAtDisplaced(lock, true);
        if (!pending())
            break;
    }
    if (m_stopping)
        m_displaced.clear();
    m_flushesDone = request;
    m_held = false;
    m_flushed.notify_all();
}

void SettingsDefaults::writeBatch(std::unique_lock<std::mutex>& lock)
{
    const Batch batch{m_values, m_unsaved, m_changes};
    m_burstBegan.reset();
    m_retry = false;
    const bool forgotten = m_forgotten;
    lock.unlock();
    Outcome outcome;
    if (m_protected || forgotten) {
        m_lateEdit.reset();
        outcome.merged = batch.values;
    } else {
        outcome = write(batch);
    }
    lock.lock();
    keepOutcome(batch, outcome);
    m_handled = batch.upTo;
    const bool errorChanged = keepSaveError(outcome, m_protected || forgotten);
    if (m_lateEdit || m_retry)
        beginBurst();
    const std::function<void()> onErrorChanged = errorChanged ? m_onSaveErrorChanged : nullptr;
    lock.unlock();
    deliverNotices();
    if (onErrorChanged)
        onErrorChanged();
    lock.lock();
}

// A write that failed leaves its changes due, with the reason; one beaten by
// a file that kept changing under it tries again after a pause.
bool SettingsDefaults::keepSaveError(const Outcome& outcome, bool notToBeWritten)
{
    std::optional<SaveError> error = m_saveError;
    if (outcome.kind == Outcome::Kind::written) {
        error.reset();
    } else if (outcome.kind == Outcome::Kind::notWritten && !notToBeWritten && !m_unsaved.isEmpty()) {
        if (outcome.error != 0)
            error = SaveError{QFileInfo(m_path).fileName(), std::error_code(outcome.error, std::generic_category())};
        else
            m_retry = true;
    }
    if (error == m_saveError)
        return false;
    m_saveError = std::move(error);
    return true;
}

namespace {

QVariantMap laidOver(QVariantMap onDisk, const QVariantMap& values, const QHash<QString, quint64>& unsaved)
{
    for (auto it = unsaved.begin(); it != unsaved.end(); ++it) {
        if (values.contains(it.key()))
            onDisk.insert(it.key(), values.value(it.key()));
        else
            onDisk.remove(it.key());
    }
    return onDisk;
}

}  // namespace

// One write of the batch. The file at the path is read first: changed
// outside, it is the base the batch is laid over. Replaced only while it
// is still the file read; the file the replacement takes away is held to
// be looked at again.
SettingsDefaults::Outcome SettingsDefaults::write(const Batch& batch)
{
    Outcome outcome;
    outcome.merged = batch.values;
    // An edit that went into a file taken away before came before this batch.
    lookAtDisplaced(true);
    for (int attempt = 0; attempt < writeAttempts; ++attempt) {
        SettingsFile::Found found = m_file.read();
        std::optional<QVariantMap> onDisk;
        if (!found.untouchedSince(m_known)) {
            // What is at the path is newer than any edit found in a file
            // taken away before.
            m_lateEdit.reset();
            m_takenGeneration = m_generation;
            onDisk = takeOutside(found);
            // Gone, or set aside: what is in memory is written whole.
            outcome.fileLost = !onDisk;
        } else if (m_lateEdit) {
            m_takenGeneration = m_lateEdit->generation;
            onDisk = takeLateEdit(std::exchange(m_lateEdit, std::nullopt)->bytes);
        }
        if (m_protected)
            return outcome;
        outcome.base = onDisk ? *onDisk : parseSettings(m_known.bytes).value_or(QVariantMap());
        outcome.merged = onDisk ? laidOver(*onDisk, batch.values, batch.unsaved) : batch.values;
        const QByteArray text = settingsText(outcome.merged);
        if (text.size() > sizeLimit) {
            outcome.kind = Outcome::Kind::tooLarge;
            return outcome;
        }
        const SettingsFile::Replaced replaced = m_file.replace(text, found);
        if (replaced.outcome == SettingsFile::Replaced::Outcome::moved)
            continue;
        if (replaced.outcome == SettingsFile::Replaced::Outcome::failed) {
            // The changes stay in memory and go out with the next write.
            outcome.kind = Outcome::Kind::notWritten;
            outcome.error = replaced.error != 0 ? replaced.error : EIO;
            qCCritical(lcProfile).noquote()
                << QStringLiteral("Einstellungen nicht gespeichert: %1")
                       .arg(SaveError{m_path, std::error_code(outcome.error, std::generic_category())}.message());
            return outcome;
        }
        outcome.kind = Outcome::Kind::written;
        m_known = SettingsFile::Found{{}, text, replaced.stamp, {}};
        ++m_generation;
        if (replaced.displacedAside)
            notifySetAside(refusalText(replaced.displacedRefusal, sizeLimit), *replaced.displacedAside, false);
        if (replaced.displaced)
            holdDisplaced(*replaced.displaced, found);
        if (!m_lateEdit)
            return outcome;
    }
    return outcome;
}

// What another program left at the path: its settings, or nothing when it
// is gone or had to be set aside (`found` then tells a missing file).
std::optional<QVariantMap> SettingsDefaults::takeOutside(SettingsFile::Found& found)
{
    for (int look = 0; look < settleLooks && unfinished(found); ++look) {
        std::this_thread::sleep_for(settleDelay);
        SettingsFile::Found again = m_file.read();
        if (again.sameAs(found))
            break;
        found = std::move(again);
    }
    const SettingsFile::Found missing{FileRefusal::missing, {}, {}, {}};
    if (found.refusal) {
        refuse(found.refusal, refusalText(*found.refusal, sizeLimit), false);
        found = missing;
        return std::nullopt;
    }
    auto parsed = parseSettings(found.bytes);
    if (!parsed) {
        setAside(parsed.error(), false);
        found = missing;
        return std::nullopt;
    }
    return std::move(*parsed);
}

// An edit that went into a file after a write took it away from the path.
// A damaged one is kept beside the file, under the name a damaged file gets.
std::optional<QVariantMap> SettingsDefaults::takeLateEdit(const QByteArray& bytes)
{
    auto parsed = parseSettings(bytes);
    if (parsed)
        return std::move(*parsed);
    if (const auto aside = m_file.setAsideCopy(bytes))
        notifySetAside(parsed.error(), *aside, false);
    return std::nullopt;
}

// The file a write took away: whoever opened it before may still be writing
// into it. When it is not the file the write was based on, another program
// put it there at the last moment, and what it holds is an edit to take.
void SettingsDefaults::holdDisplaced(const SettingsFile::Found& displaced, const SettingsFile::Found& basis)
{
    const quint64 generation = m_generation - 1;
    if (!displaced.sameAs(basis))
        offerLateEdit(displaced.bytes, generation);
    m_displaced.push_back({displaced, generation, Clock::now(), 0});
}

// A file emptied for a moment is being written: its text comes later.
void SettingsDefaults::offerLateEdit(const QByteArray& bytes, quint64 generation)
{
    if (bytes.trimmed().isEmpty() || generation < m_takenGeneration ||
        (m_lateEdit && m_lateEdit->generation > generation))
        return;
    m_lateEdit = LateEdit{bytes, generation};
}

// A look at the files taken away: an edit found in one is written with the
// next burst. A file is let go after its last look.
void SettingsDefaults::lookAtDisplaced(std::unique_lock<std::mutex>& lock, bool all)
{
    lock.unlock();
    lookAtDisplaced(all);
    lock.lock();
    if (m_lateEdit)
        beginBurst();
}

void SettingsDefaults::lookAtDisplaced(bool all)
{
    const auto now = Clock::now();
    for (auto it = m_displaced.begin(); it != m_displaced.end();) {
        const auto due = it->since + (it->looks == 0 ? std::chrono::milliseconds(firstLook) : lastLook);
        if (!all && now < due) {
            ++it;
            continue;
        }
        SettingsFile::Found again = m_file.readAgain(it->found);
        if (!again.sameAs(it->found) && !again.refusal && !again.bytes.trimmed().isEmpty()) {
            // Someone writes into it: it is watched a while longer.
            offerLateEdit(again.bytes, it->generation);
            *it = {std::move(again), it->generation, now, 0};
            ++it;
            continue;
        }
        if (!all)
            ++it->looks;
        it = it->looks >= 2 ? m_displaced.erase(it) : std::next(it);
    }
}

// Memory takes what the file holds now, except for the keys changed since
// the batch was taken.
void SettingsDefaults::keepOutcome(const Batch& batch, const Outcome& outcome)
{
    auto changedSince = [&](const QString& key) {
        const auto it = m_unsaved.constFind(key);
        return it != m_unsaved.constEnd() && it.value() > batch.unsaved.value(key, 0);
    };
    QVariantMap next = outcome.merged;
    for (auto it = m_unsaved.constBegin(); it != m_unsaved.constEnd(); ++it) {
        if (!changedSince(it.key()))
            continue;
        if (m_values.contains(it.key()))
            next.insert(it.key(), m_values.value(it.key()));
        else
            next.remove(it.key());
    }
    if (outcome.kind == Outcome::Kind::tooLarge) {
        // Refused: a file that large would not be read back.
        qCCritical(lcProfile).noquote()
            << QStringLiteral("Einstellungen nicht gespeichert: mehr als %1 MiB").arg(sizeLimit >> 20);
        for (auto it = batch.unsaved.constBegin(); it != batch.unsaved.constEnd(); ++it) {
            if (changedSince(it.key()))
                continue;
            if (outcome.base.contains(it.key()))
                next.insert(it.key(), outcome.base.value(it.key()));
            else
                next.remove(it.key());
            m_unsaved.remove(it.key());
        }
    }
    m_values = std::move(next);
    if (outcome.kind == Outcome::Kind::written) {
        m_unsaved.removeIf([&](const auto& entry) { return !changedSince(entry.key()); });
        ++m_writes;
        QStringList written = batch.unsaved.keys();
        written.sort();
        qCDebug(lcProfile).noquote() << QStringLiteral("Einstellungen geschrieben: %1").arg(written.join(u", "));
    } else if (outcome.fileLost) {
        for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it)
            m_unsaved.insert(it.key(), m_unsaved.value(it.key(), 0));
    }
}

void SettingsDefaults::flush()
{
    std::unique_lock lock(m_mutex);
    if (!m_writer.joinable())
        return;
    const quint64 request = ++m_flushRequests;
    m_wake.notify_all();
    m_flushed.wait(lock, [&] { return m_flushesDone >= request; });
}

bool SettingsDefaults::flushWithin(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    if (!m_writer.joinable())
        return true;
    if (m_held)
        return false;
    const quint64 request = ++m_flushRequests;
    m_wake.notify_all();
    if (m_flushed.wait_for(lock, limit, [&] { return m_flushesDone >= request; }))
        return true;
    m_held = true;
    return false;
}

std::optional<SaveError> SettingsDefaults::saveError() const
{
    std::lock_guard lock(m_mutex);
    return m_saveError;
}

QStringList SettingsDefaults::unsavedKeys() const
{
    std::lock_guard lock(m_mutex);
    QStringList keys = m_unsaved.keys();
    keys.sort();
    return keys;
}

void SettingsDefaults::retrySave()
{
    std::unique_lock lock(m_mutex);
    if (!m_saveError || m_unsaved.isEmpty())
        return;
    m_retry = true;
    beginBurst();
    m_wake.notify_all();
}

void SettingsDefaults::setOnSaveErrorChanged(std::function<void()> onChanged)
{
    std::lock_guard lock(m_mutex);
    m_onSaveErrorChanged = std::move(onChanged);
}

void SettingsDefaults::forget()
{
    {
        std::lock_guard lock(m_mutex);
        m_forgotten = true;
    }
    // A writer held by a file that never answers is not waited for.
    flushWithin(std::chrono::seconds(10));
}

quint64 SettingsDefaults::writes() const
{
    std::lock_guard lock(m_mutex);
    return m_writes;
}

void SettingsDefaults::setGatheringPause(std::chrono::milliseconds pause)
{
    std::lock_guard lock(m_mutex);
    m_pause = pause;
}

void SettingsDefaults::notify(const QString& notice)
{
    qCWarning(lcProfile).noquote() << notice;
    std::lock_guard lock(m_mutex);
    m_notices.append(notice);
}

void SettingsDefaults::deliverNotices()
{
    QStringList notices;
    std::function<void(const QString&)> onNotice;
    {
        std::lock_guard lock(m_mutex);
        if (!m_onNotice)
            return;
        notices = std::exchange(m_notices, {});
        onNotice = m_onNotice;
    }
    for (const QString& notice : notices)
        onNotice(notice);
}

void SettingsDefaults::setOnNotice(std::function<void(const QString&)> onNotice)
{
    {
        std::lock_guard lock(m_mutex);
        m_onNotice = std::move(onNotice);
    }
    deliverNotices();
}

QVariant SettingsDefaults::value(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    return m_values.value(key);
}

void SettingsDefaults::setValue(const QString& key, const QVariant& value)
{
    change(key, value);
}

void SettingsDefaults::remove(const QString& key)
{
    change(key, std::nullopt);
}

QStringList SettingsDefaults::keys() const
{
    std::lock_guard lock(m_mutex);
    return m_values.keys();
}

QString SettingsDefaults::filePath() const
{
    return m_path;
}

bool SettingsDefaults::keptWhenSeeding(const QString& key)
{
    return !key.startsWith(QLatin1StringView("workspace.selected")) && key != QLatin1StringView("session.lastSeenSize") &&
           key != QLatin1StringView("folders.uses") && key != QLatin1StringView("windows.open");
}

std::unique_ptr<SettingsDefaults> SettingsDefaults::open(const Profile& profile)
{
    auto store = std::make_unique<SettingsDefaults>(QString::fromStdString(profile.settingsFile().string()));
    if (!profile.defaultsSuiteName() || !store->keys().isEmpty())
        return store;
    // The standard domain is only read here: a damaged one is its own
    // profile's to set aside.
    const QString standardFile = QString::fromStdString(Profile::domainFile(Profile::standardDomain).string());
    const SettingsFile::Found found = SettingsFile(standardFile, sizeLimit).read();
    const auto standard = found.refusal ? std::nullopt : std::optional(parseSettings(found.bytes).value_or(QVariantMap()));
    if (!standard || standard->isEmpty())
        return store;
    std::unique_lock lock(store->m_mutex);
    for (auto it = standard->begin(); it != standard->end(); ++it) {
        if (keptWhenSeeding(it.key())) {
            store->m_values.insert(it.key(), it.value());
            store->m_unsaved.insert(it.key(), ++store->m_changes);
        }
    }
    store->schedule(lock);
    lock.unlock();
    return store;
}

SettingsDefaults& SettingsDefaults::current()
{
    if (SettingsDefaults* other = redirected.load())
        return *other;
    static const std::unique_ptr<SettingsDefaults> store = open(Profile::current());
    return *store;
}

SettingsDefaults::Redirect::Redirect(SettingsDefaults& store) : m_previous(redirected.exchange(&store)) {}

SettingsDefaults::Redirect::~Redirect()
{
    redirected.store(m_previous);
}

}  // namespace quenmar
