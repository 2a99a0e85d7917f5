#include "replycache.h"

namespace corvane::server {

namespace {

// What an entry costs beyond its bytes: the list node, the hash node, two array headers.
constexpr qsizetype kEntryOverhead = 160;

} // namespace

ReplyCache::ReplyCache(qsizetype capacityBytes) : m_capacity(capacityBytes) {}

qsizetype ReplyCache::cost(const Entry &entry)
{
    return entry.key.size() + entry.body.size() + kEntryOverhead;
}

std::optional<QByteArray> ReplyCache::find(const QByteArray &key)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_index.constFind(key);
    if (found == m_index.cend())
        return std::nullopt;
    m_entries.splice(m_entries.begin(), m_entries, *found);
    return (*found)->body;
}

QByteArray ReplyCache::insert(const QByteArray &key, const QByteArray &body)
{
    // An encoder's buffer grows by doubling: kept as it is, an entry could hold up to twice
    // the bytes it is counted for.
    std::list<Entry> added;
    added.push_back(
        {key, body.capacity() > body.size() ? QByteArray(body.constData(), body.size()) : body});
    const Entry &entry = added.front();
    const qsizetype size = cost(entry);
    if (size > m_capacity / 8)
        return entry.body;
    // The node is made before the lock is taken and what is pushed out is freed after it is
    // let go: the other threads wait for no allocation but the index's.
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

qsizetype ReplyCache::bytes() const
{
    const std::lock_guard lock(m_mutex);
    return m_bytes;
}

qsizetype ReplyCache::entries() const
{
    const std::lock_guard lock(m_mutex);
    return qsizetype(m_entries.size());
}

} // namespace corvane::server
