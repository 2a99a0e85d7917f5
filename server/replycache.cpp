#include "replycache.h"

namespace corvane::server {

namespace {

// What an entry costs beyond its bytes: the list node, the hash node, two array headers.
constexpr qsizetype kEntryOverhead = 160;

} // namespace

// One least-recently-used list with its own bound and lock.
class ReplyCache::Shard {
public:
    void setCapacity(qsizetype capacity) { m_capacity = capacity; }

    std::optional<QByteArray> find(const QByteArray &key)
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_index.constFind(key);
        if (found == m_index.cend())
            return std::nullopt;
        m_entries.splice(m_entries.begin(), m_entries, *found);
        return (*found)->body;
    }

    QByteArray insert(const QByteArray &key, const QByteArray &body)
    {
        // An encoder's buffer grows by doubling: kept as it is, an entry could hold up to
        // twice the bytes it is counted for.
        std::list<Entry> added;
        added.push_back({key, body.capacity() > body.size()
                                  ? QByteArray(body.constData(), body.size())
                                  : body});
        const Entry &entry = added.front();
        const qsizetype size = cost(entry);
        if (size > m_capacity / 8)
            return entry.body;
        // The node is made before the lock is taken and what is pushed out is freed after it
        // is let go: the other threads wait for no allocation but the index's.
        std::list<Entry> dropped;
        const std::lock_guard lock(m_mutex);
        if (m_index.contains(key))
            return entry.body;
        while (!m_entries.empty() && m_bytes + size > m_capacity) {
            m_bytes -= cost(m_entries.back());
            m_index.remove(m_entries.back().key);
            dropped.splice(dropped.end(), m_entries, std::prev(m_entries.end()));
        }
        m_entries.splice(m_entries.begin(), added);
        m_index.insert(key, m_entries.begin());
        m_bytes += size;
        return m_entries.front().body;
    }

    qsizetype bytes() const
    {
        const std::lock_guard lock(m_mutex);
        return m_bytes;
    }

    qsizetype entries() const
    {
        const std::lock_guard lock(m_mutex);
        return qsizetype(m_entries.size());
    }

private:
    struct Entry {
        QByteArray key;
        QByteArray body;
    };
    static qsizetype cost(const Entry &entry)
    {
        return entry.key.size() + entry.body.size() + kEntryOverhead;
    }

    qsizetype m_capacity = 0;
    mutable std::mutex m_mutex;
    std::list<Entry> m_entries; // most recently used first
    QHash<QByteArray, std::list<Entry>::iterator> m_index;
    qsizetype m_bytes = 0;
};

ReplyCache::ReplyCache(qsizetype capacityBytes, int parts, int shardsPerPart)
    : m_parts(std::max(parts, 1)), m_shardsPerPart(std::max(shardsPerPart, 1)),
      m_shards(new Shard[std::size_t(m_parts) * std::size_t(m_shardsPerPart)])
{
    const qsizetype shards = qsizetype(m_parts) * m_shardsPerPart;
    for (qsizetype i = 0; i < shards; ++i)
        m_shards[i].setCapacity(capacityBytes / shards);
}

ReplyCache::~ReplyCache() = default;

ReplyCache::Shard &ReplyCache::shardFor(const QByteArray &key, int part) const
{
    const int within = int(qHash(key) % size_t(m_shardsPerPart));
    return m_shards[std::size_t(std::clamp(part, 0, m_parts - 1)) * m_shardsPerPart + within];
}

std::optional<QByteArray> ReplyCache::find(const QByteArray &key, int part)
{
    return shardFor(key, part).find(key);
}

QByteArray ReplyCache::insert(const QByteArray &key, const QByteArray &body, int part)
{
    return shardFor(key, part).insert(key, body);
}

qsizetype ReplyCache::bytes() const
{
    qsizetype total = 0;
    for (qsizetype i = 0; i < qsizetype(m_parts) * m_shardsPerPart; ++i)
        total += m_shards[i].bytes();
    return total;
}

qsizetype ReplyCache::entries() const
{
    qsizetype total = 0;
    for (qsizetype i = 0; i < qsizetype(m_parts) * m_shardsPerPart; ++i)
        total += m_shards[i].entries();
    return total;
}

} // namespace corvane::server
