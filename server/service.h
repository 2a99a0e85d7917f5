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
    // With `identity` in place of drawingIdentity(currentDrawingInputs()).
    Service(qsizetype cacheBytes, const QByteArray &identity);

    Reply answer(const Request &request);
    Metrics &metrics() { return m_metrics; }

    // One of the page's files, as it goes out: its bytes, the same compressed and their tag.
    struct PageFile {
        QByteArray contentType;
        QByteArray body;
        QByteArray gzipped; // empty when compressing gains nothing
        QByteArray tag;
    };

private:
    Reply answerPageFile(const PageFile &file, const Request &request) const;
    Reply answerButton(ImageFormat format, const Request &request);
    Reply answerHealth(const Request &request) const;
    Reply answerMetrics() const;
    ReplyCache m_cache;
    Metrics m_metrics;
    const QByteArray m_identityDigest; // of drawingIdentity(), short to hash for each tag
    const QByteArray m_templates;
    const QByteArray m_indexPage; // with the slots that editorPage fills
    const PageFile m_stylesheet;
    const PageFile m_script;
    const PageFile m_favicon;
};

// Whether an If-None-Match header's value names `tag` (or is "*").
bool tagMatches(QByteArrayView ifNoneMatch, QByteArrayView tag);

// Whether an Accept-Encoding header's value takes gzip (by name or "*", with a quality above 0).
bool acceptsGzip(QByteArrayView acceptEncoding);

// `data` compressed in gzip's format; empty when it cannot be.
QByteArray gzipped(QByteArrayView data, int level);

// The page file `body` of `contentType`, with its compressed form and its strong tag.
Service::PageFile makePageFile(const QByteArray &contentType, const QByteArray &body);

} // namespace corvane::server
