#pragma once

#include <QFont>
#include <QHash>
#include <QSizeF>
#include <QString>

namespace quenmar {

// What a line of text measures in a face, remembered: drawn views measure the
// same few texts in the same faces at every paint, and shaping a line costs
// more than drawing it. Each thread keeps its own stores. A store forgets
// everything once it holds `limit` entries, so texts that come and go (ages,
// renamed titles) cannot make it grow without end.
class TextMeasureCache {
public:
    // The advance of the text (QFontMetricsF::horizontalAdvance).
    static double advance(const QFont& font, const QString& text);
    // The box of the text laid out from a top-left corner (QFontMetricsF::boundingRect).
    static QSizeF box(const QFont& font, const QString& text);
    // The text cut at its tail with "…" where it is wider than `width`.
    static QString elided(const QFont& font, const QString& text, double width);

    // A text, its face, the width it was fitted into and the resolution of
    // the device it is laid out for (0 where it is only measured): the key
    // of anything worked out from these.
    struct Key {
        QFont font;
        QString text;
        double width = 0;
        int dpi = 0;
        bool operator==(const Key&) const = default;
    };

    // Remembers what `make` gives for a key, up to `limit` keys.
    template <typename Value>
    class Store {
    public:
        explicit Store(qsizetype limit = 4096) : m_limit(limit) {}

        template <typename Make>
        const Value& get(const Key& key, Make make)
        {
            auto found = m_values.constFind(key);
            if (found != m_values.cend())
                return *found;
            if (m_values.size() >= m_limit)
                m_values.clear();
            return *m_values.insert(key, make());
        }

    private:
        QHash<Key, Value> m_values;
        qsizetype m_limit;
    };
};

size_t qHash(const TextMeasureCache::Key& key, size_t seed = 0);

}  // namespace quenmar
