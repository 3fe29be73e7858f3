/*
 * Defines the logging categories, whose names Qt's filter rules can switch on and off. A category
 * without a severity argument starts with its debug lines enabled. With QtInfoMsg it starts at
 * info: qCInfo and graver messages appear, qCDebug ones only after a rule such as
 * "name.debug=true" enables them.
 */
#include "platform/Log.h"

Q_LOGGING_CATEGORY(lcAccounts, "de.ostrel.quenmar.accounts")
Q_LOGGING_CATEGORY(lcApp, "de.ostrel.quenmar.app")
Q_LOGGING_CATEGORY(lcAttach, "de.ostrel.quenmar.attach")
Q_LOGGING_CATEGORY(lcCli, "de.ostrel.quenmar.cli")
Q_LOGGING_CATEGORY(lcExtensions, "de.ostrel.quenmar.extensions")
Q_LOGGING_CATEGORY(lcControl, "de.ostrel.quenmar.control")
Q_LOGGING_CATEGORY(lcGroups, "de.ostrel.quenmar.groups")
Q_LOGGING_CATEGORY(lcHistory, "de.ostrel.quenmar.history")
Q_LOGGING_CATEGORY(lcJsonFile, "de.ostrel.quenmar.jsonfile")
Q_LOGGING_CATEGORY(lcLocalModels, "de.ostrel.quenmar.local-models")
Q_LOGGING_CATEGORY(lcPi, "de.ostrel.quenmar.pi")
// Its debug lines (each write of the settings) are for tests that wait for them.
Q_LOGGING_CATEGORY(lcProfile, "de.ostrel.quenmar.profile", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRegistry, "de.ostrel.quenmar.registry")
Q_LOGGING_CATEGORY(lcSession, "de.ostrel.quenmar.session")
Q_LOGGING_CATEGORY(lcUpdate, "de.ostrel.quenmar.update")
Q_LOGGING_CATEGORY(lcUsage, "de.ostrel.quenmar.usage")
