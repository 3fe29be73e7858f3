/*
 * Turns one history line into a sample, first by matching it piece by piece against the exact
 * written shape, then, if anything differs, through the JSON parser. A mismatch on the direct path
 * is therefore no verdict on the line; only the parser's failure drops it. The reader keeps a
 * small table of account ids between lines, so one reader should serve a whole file.
 */
#include "accounts/UsageLineReader.h"

#include <charconv>
#include <cmath>

namespace quenmar {

namespace {

// A cursor over one line, each step taking an exact piece or failing.
class LineCursor {
public:
    explicit LineCursor(QByteArrayView text) : m_text(text) {}

    bool take(QByteArrayView piece)
    {
        // On a mismatch the cursor stays put, which lets a caller probe for an optional key and go
        // on with the next one.
        if (!m_text.sliced(m_at).startsWith(piece))
            return false;
        m_at += piece.size();
        return true;
    }

    bool atEnd() const { return m_at == m_text.size(); }

    // Printable ASCII up to the closing quote, no escapes.
    std::optional<QByteArrayView> plainString()
    {
        const qsizetype start = m_at;
        for (; m_at < m_text.size(); ++m_at) {
            const char c = m_text[m_at];
            // The length is computed before the cursor steps over the quote, so the result
            // excludes the quote and the next piece starts right after it.
            if (c == '"')
                return m_text.sliced(start, m_at++ - start);
            // Where char is signed, bytes from 0x80 up are negative and fail the first test; where
            // it is unsigned, they fail the second.
            if (c < 0x20 || c > 0x7e || c == '\\')
                return std::nullopt;
        }
        return std::nullopt;
    }

    // A number in JSON's grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    std::optional<QByteArrayView> number()
    {
        const qsizetype start = m_at;
        takeChar('-');
        // A leading zero must stand alone: "0.5" passes, "07" does not.
        if (takeChar('0')) {
            if (digits() > 0)
                return std::nullopt;
        } else if (digits() == 0) {
            return std::nullopt;
        }
        if (takeChar('.') && digits() == 0)
            return std::nullopt;
        // The sign is optional, so the middle group holds either way and only takes a sign if
        // there is one; "1e5" and "1e-5" pass, "1e" fails.
        if ((takeChar('e') || takeChar('E')) && (takeChar('+') || takeChar('-') || true) && digits() == 0)
            return std::nullopt;
        return m_text.sliced(start, m_at - start);
    }

private:
    bool takeChar(char c)
    {
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    qsizetype digits()
    {
        const qsizetype start = m_at;
        while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9')
            ++m_at;
        return m_at - start;
    }

    QByteArrayView m_text;
    // Never beyond the text's size, which `sliced` requires.
    qsizetype m_at = 0;
};

std::optional<double> toDouble(QByteArrayView text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up, and a number too large for a double, such as 1e999, is
    // refused.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Only short integers: the parser keeps them exact too, and anything longer
// or with a fraction or exponent is left to it.
std::optional<qint64> toWhole(QByteArrayView text)
{
    // Sixteen characters at most cannot overflow 64 bits.
    if (text.size() > 16 || text.contains('.') || text.contains('e') || text.contains('E'))
        return std::nullopt;
    qint64 value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<UsageSample> UsageLineReader::read(QByteArrayView line)
{
    if (auto sample = readWritten(line))
        return sample;
    if (auto sample = UsageSample::fromJson(line.toByteArray()))
        return std::move(*sample);
    return std::nullopt;
}

// {"account":"…","fable":N,"session":N,"t":T,"weekly":N} with the whole
// numbers optional: the shape `UsageSample::toJsonLine` writes.
std::optional<UsageSample> UsageLineReader::readWritten(QByteArrayView line)
{
    LineCursor cursor(line);
    if (!cursor.take("{\"account\":\""))
        return std::nullopt;
    const auto id = cursor.plainString();
    if (!id)
        return std::nullopt;
    UsageSample sample;
    bool hasTime = false;
    // An absent key is fine and leaves the field missing. A key with null or 12.5 behind it
    // returns false, which hands the line to the parser.
    const auto whole = [&](const char* key, std::optional<qint64>& field) {
        if (!cursor.take(key))
            return true;
        const auto text = cursor.number();
        field = text ? toWhole(*text) : std::nullopt;
        return field.has_value();
    };
    // The keys are probed in the sorted order in which QJsonObject writes them; any other order
    // ends the direct path.
    if (!whole(",\"fable\":", sample.fable) || !whole(",\"session\":", sample.session))
        return std::nullopt;
    if (cursor.take(",\"t\":")) {
        const auto text = cursor.number();
        const auto t = text ? toDouble(*text) : std::nullopt;
        if (!t)
            return std::nullopt;
        sample.t = *t;
        hasTime = true;
    }
    if (!hasTime || !whole(",\"weekly\":", sample.weekly) || !cursor.take("}") || !cursor.atEnd())
        return std::nullopt;
    // Looked up only once the whole line has matched, so rejected lines add no ids to the table.
    sample.account = account(*id);
    return sample;
}

QString UsageLineReader::account(QByteArrayView id)
{
    for (const auto& [bytes, text] : m_accounts) {
        if (bytes == id)
            return text;
    }
    QString text = QString::fromLatin1(id);
    // A history holds a handful of accounts; a line of odd ids should not
    // make each lookup slower.
    if (m_accounts.size() < 32)
        m_accounts.append({id.toByteArray(), text});
    return text;
}

}  // namespace quenmar
