#pragma once

#include "buttonrequest.h"
#include "metrics.h"
#include "replycache.h"
#include "routes.h"

#include <QByteArray>

namespace corvane::server {

// The routes' answers. Shared by every request thread: what changes is in the cache and
// the metrics, which guard themselves.
class Service {
public:
    explicit Service(qsizetype cacheBytes);

    Reply answer(const Request &request);
    Metrics &metrics() { return m_metrics; }

private:
    Reply answerButton(ImageFormat format, const Request &request);
    Reply answerHealth(const Request &request) const;
    Reply answerMetrics() const;
    // The strong tag of the picture that `canonical` names in `format`.
    QByteArray entityTag(ImageFormat format, const QByteArray &canonical) const;

    ReplyCache m_cache;
    Metrics m_metrics;
    const QByteArray m_identity;
    const QByteArray m_templates;
    const QByteArray m_indexPage; // with the slots that editorPage fills
    const QByteArray m_stylesheet;
    const QByteArray m_script;
};

// Whether an If-None-Match header's value names `tag` (or is "*").
bool tagMatches(QByteArrayView ifNoneMatch, QByteArrayView tag);

} // namespace corvane::server
