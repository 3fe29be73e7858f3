#pragma once

#include "model/Session.h"
#include "model/Settings.h"
#include "statusbar/StatusMenuEntry.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

namespace quenmar {

class GroupStore;

// What the tray item shows: the waiting sessions and the finished ones not
// yet seen, in the tree's order.
namespace StatusMenu {

using Display = Settings::StatusBarDisplay;

struct Lists {
    QStringList waiting;
    QStringList fresh;  // unseen and not waiting
};

// Keys in the order of the groups and their stored session order; sessions
// in no group are left out, as are keys without a session.
Lists collect(const GroupStore& store, const QHash<QString, Session>& byKey, const QSet<QString>& unread);

// "  %lld warten · %lld neu", or empty when both are 0.
QString titleText(qsizetype waiting, qsizetype fresh);

// "group › title · age".
QString entryTitle(const GroupStore& store, const Session& session, const QDateTime& now);

QList<StatusMenuEntry> build(const Lists& lists, const GroupStore& store, const QHash<QString, Session>& byKey,
                             const QDateTime& now);

}  // namespace StatusMenu

}  // namespace quenmar
