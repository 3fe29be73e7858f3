#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <expected>
#include <optional>
#include <string>

namespace quenmar {

// One running instance per profile on the session bus: the instance that
// holds the profile's lock owns a well-known name and answers
// org.freedesktop.Application there; a second start asks it to come forward.
class ApplicationBus : public QObject {
    Q_OBJECT
public:
    static constexpr const char* baseName = "de.ostrel.quenmar";

    // "de.ostrel.quenmar" for the default profile, "de.ostrel.quenmar.p_<name>"
    // for a named one ("-" and "." written as "_"); nothing for the temporary
    // profile, of which every start is a profile of its own.
    static std::optional<QString> busName(const std::optional<std::string>& profileName);
    // The object path made from the name: dots become slashes.
    static QString objectPath(const QString& busName);

    // The activation token a launcher handed this process, if any.
    static QString activationToken();

    // Asks the owner of `name` to come forward. An instance that has just
    // taken the profile's lock takes its name a moment later, so a name
    // without owner is waited for up to `ownerWait`. Fails with a German
    // message when there is no session bus or nobody owns the name by then.
    static std::expected<void, QString> activateRunning(const QString& name, const QString& token,
                                                        std::chrono::milliseconds ownerWait);

    explicit ApplicationBus(QObject* parent = nullptr);
    ~ApplicationBus() override;

    // Exports the interface and takes `name`; a failure is logged and the
    // application runs on without it.
    bool own(const QString& name);
    const QString& ownedName() const { return m_name; }

signals:
    // Another start of this profile, the launcher or the desktop asked to
    // see the application; carries the activation token when one came.
    void activated(const QString& token);

private:
    QString m_name;
};

}  // namespace quenmar
