#include "extensionviews/ArchiveCheck.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace quenmar {

namespace {

constexpr int mostLinkHops = 40;

struct Member {
    QStringList place;  // below the unpack folder, "." parts left out
    QString linkTarget;
    bool isLink = false;
};

using Links = QHash<QString, QString>;  // link place → its target

std::unexpected<InstallError> refuse(InstallError::Kind kind)
{
    return std::unexpected(InstallError{kind, {}});
}

// tar counts every part of the name, "." included, when it strips the
// leading folder; the file system then ignores the "." parts.
QStringList placeAfterStrip(const QString& name)
{
    QStringList parts = name.split(u'/', Qt::SkipEmptyParts);
    if (!parts.isEmpty())
        parts.removeFirst();
    parts.removeAll(QStringLiteral("."));
    return parts;
}

// Follows `target` from the folder `from` (parts below the unpack folder),
// through the archive's own links, and answers where it ends, or nothing
// when it leaves the folder or loops.
std::optional<QStringList> resolve(QStringList from, const QString& target, const Links& links, int& hops)
{
    if (target.startsWith(u'/'))
        return std::nullopt;
    for (const QString& part : target.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u'.')
            continue;
        if (part == QStringLiteral("..")) {
            if (from.isEmpty())
                return std::nullopt;
            from.removeLast();
            continue;
        }
        from.append(part);
        const auto link = links.constFind(from.join(u'/'));
        if (link == links.cend())
            continue;
        if (++hops > mostLinkHops)
            return std::nullopt;
        from.removeLast();
        auto resolved = resolve(from, *link, links, hops);
        if (!resolved)
            return std::nullopt;
        from = *resolved;
    }
    return from;
}

bool safeName(const QString& name)
{
    return !name.startsWith(u'/') && !name.split(u'/').contains(QStringLiteral(".."));
}

bool safeType(archive_entry* entry)
{
    if (archive_entry_hardlink(entry))
        return false;
    const auto type = archive_entry_filetype(entry);
    return type == AE_IFREG || type == AE_IFDIR || type == AE_IFLNK;
}

// Every link stays inside, no member lies below a link, and no link shares
// its place with another member (tar would replace one by the other).
bool linksStayInside(const std::vector<Member>& members)
{
    Links links;
    QHash<QString, int> uses;
    for (const Member& member : members) {
        const QString place = member.place.join(u'/');
        ++uses[place];
        if (member.isLink)
            links.insert(place, member.linkTarget);
    }
    for (const Member& member : members) {
        for (qsizetype depth = 1; depth < member.place.size(); ++depth) {
            if (links.contains(member.place.first(depth).join(u'/')))
                return false;
        }
        if (!member.isLink)
            continue;
        if (uses.value(member.place.join(u'/')) > 1 || member.place.isEmpty())
            return false;
        int hops = 0;
        if (!resolve(member.place.first(member.place.size() - 1), member.linkTarget, links, hops))
            return false;
    }
    return true;
}

}  // namespace

std::expected<void, InstallError> checkArchive(const QByteArray& tarball)
{
    std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(), archive_read_free);
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    if (archive_read_open_memory(reader.get(), tarball.constData(), static_cast<size_t>(tarball.size())) != ARCHIVE_OK)
        return refuse(InstallError::Kind::extract);

    std::vector<Member> members;
    std::int64_t content = 0;
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
            return refuse(InstallError::Kind::extract);
        if (members.size() >= mostArchiveMembers)
            return refuse(InstallError::Kind::unpackedTooLarge);
        const char* rawName = archive_entry_pathname(entry);
        if (!rawName)
            rawName = archive_entry_pathname_utf8(entry);
        const QString name = rawName ? QString::fromUtf8(rawName) : QString();
        if (name.isEmpty() || !safeName(name) || !safeType(entry))
            return refuse(InstallError::Kind::unsafeEntries);
        content += std::max<std::int64_t>(archive_entry_size(entry), 0);
        if (content > largestUnpackedArchive)
            return refuse(InstallError::Kind::unpackedTooLarge);
        Member member{placeAfterStrip(name), {}, archive_entry_filetype(entry) == AE_IFLNK};
        if (member.isLink) {
            const char* target = archive_entry_symlink(entry);
            member.linkTarget = target ? QString::fromUtf8(target) : QString();
        }
        // tar leaves out what lies in the leading folder itself.
        if (name.split(u'/', Qt::SkipEmptyParts).size() > 1)
            members.push_back(std::move(member));
    }
    if (!linksStayInside(members))
        return refuse(InstallError::Kind::unsafeEntries);
    return {};
}

}  // namespace quenmar
