#pragma once

#include <QByteArray>
#include <QHash>

#include <list>
#include <memory>
#include <mutex>
#include <optional>

namespace corvane::server {

// Rendered answers by key, bounded in bytes, in parts that share the capacity equally: each
// part (one kind of answer, such as a format) keeps its own share, so a flood of one kind
// cannot push out another's. Each part is split further into shards by key, each with its
// own lock and bound, so that the server's threads seldom wait for one another; when a new
// answer does not fit its shard, the shard's least recently used go. The bodies it hands out
// are implicitly shared copies, safe to keep after the entry is dropped.
class ReplyCache {
public:
    explicit ReplyCache(qsizetype capacityBytes, int parts = 1, int shardsPerPart = 1);
    ~ReplyCache();

    std::optional<QByteArray> find(const QByteArray &key, int part = 0);
    // Keeps `body` and returns it as kept, in an array of its own size. An answer larger than
    // an eighth of its shard is not kept: it would push out many.
    QByteArray insert(const QByteArray &key, const QByteArray &body, int part = 0);

    qsizetype bytes() const;
    qsizetype entries() const;

private:
    class Shard;
    Shard &shardFor(const QByteArray &key, int part) const;

    const int m_parts;
    const int m_shardsPerPart;
    std::unique_ptr<Shard[]> m_shards;
};

} // namespace corvane::server
