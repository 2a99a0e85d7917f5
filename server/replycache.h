#pragma once

#include <QByteArray>
#include <QHash>

#include <list>
#include <mutex>
#include <optional>

namespace corvane::server {

// Rendered answers by key, bounded in bytes: when a new one does not fit, the least recently
// used go. Shared by the server's threads, so it holds its own lock; the bodies it hands out
// are implicitly shared copies, safe to keep after the entry is dropped.
class ReplyCache {
public:
    explicit ReplyCache(qsizetype capacityBytes);

    std::optional<QByteArray> find(const QByteArray &key);
    // Keeps `body` and returns it as kept, in an array of its own size. An answer larger than
    // an eighth of the capacity is not kept: it would push out many.
    QByteArray insert(const QByteArray &key, const QByteArray &body);

    qsizetype bytes() const;
    qsizetype entries() const;

private:
    struct Entry {
        QByteArray key;
        QByteArray body;
    };
    static qsizetype cost(const Entry &entry);

    const qsizetype m_capacity;
    mutable std::mutex m_mutex;
    std::list<Entry> m_entries; // most recently used first
    QHash<QByteArray, std::list<Entry>::iterator> m_index;
    qsizetype m_bytes = 0;
};

} // namespace corvane::server
