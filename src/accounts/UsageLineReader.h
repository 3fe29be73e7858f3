#pragma once

#include "accounts/UsageSample.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace quenmar {

// Reads the usage history's lines. The lines this program writes have one
// exact shape — compact, keys in order, an ASCII account id, plain numbers —
// and are taken apart directly; any other line goes through the JSON parser,
// so both give the same sample or none. A year of history is some hundred
// thousand lines, and the parser cost several times the read of the file.
class UsageLineReader {
public:
    std::optional<UsageSample> read(QByteArrayView line);

private:
    std::optional<UsageSample> readWritten(QByteArrayView line);
    // One string per account id, shared by all its samples.
    QString account(QByteArrayView id);

    QList<std::pair<QByteArray, QString>> m_accounts;
};

}  // namespace quenmar
