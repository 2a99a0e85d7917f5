#include "service.h"

#include "buttondrawer.h"
#include "requestwords.h"
#include "templates.h"

#include <QCryptographicHash>
#include <QFile>

#include <chrono>

namespace corvane::server {

namespace {

// A given URL's button never changes within a version of the program.
constexpr auto kImageCacheControl = "public, max-age=31536000, immutable";

QByteArray templatesJson()
{
    QByteArray json = "[";
    for (int i = 0; i < kTemplateCount; ++i) {
        const TemplateColour &colour = kTemplateColours[i];
        const QByteArray hex =
            QByteArray::number((colour.red << 16) | (colour.green << 8) | colour.blue, 16)
                .rightJustified(6, '0')
                .toUpper();
        json += (i ? ",\n " : "\n ") + QByteArray(R"({"index":)") + QByteArray::number(i) +
                R"(,"color":"#)" + hex + R"(","name":")" + colour.name + "\"}";
    }
    return json + "\n]\n";
}

QByteArray indexPage()
{
    // The page travels inside the program, as every resource does.
    QFile page(QStringLiteral(":/corvane-server/index.html"));
    return page.open(QIODevice::ReadOnly) ? page.readAll() : QByteArray();
}

} // namespace

bool tagMatches(QByteArrayView ifNoneMatch, QByteArrayView tag)
{
    for (const QByteArray &item : ifNoneMatch.toByteArray().split(',')) {
        QByteArrayView candidate = QByteArrayView(item);
        candidate = candidate.trimmed();
        if (candidate == "*")
            return true;
        // If-None-Match compares weakly: W/"x" names the same as "x".
        if (candidate.startsWith("W/"))
            candidate = candidate.sliced(2);
        if (candidate == tag)
            return true;
    }
    return false;
}

Service::Service(qsizetype cacheBytes)
    : m_cache(cacheBytes), m_identity(drawingIdentity()), m_templates(templatesJson()),
      m_indexPage(indexPage())
{
}

Reply Service::answer(const Request &request)
{
    switch (request.route) {
    case Route::Index:
        return {200, "text/html; charset=utf-8", m_indexPage, {}};
    case Route::ButtonBmp:
        return answerButton(ImageFormat::Bmp, request);
    case Route::ButtonPng:
        return answerButton(ImageFormat::Png, request);
    case Route::Templates:
        return {200, "application/json", m_templates, {{"Access-Control-Allow-Origin", "*"}}};
    case Route::Health:
        return answerHealth(request);
    case Route::Metrics:
        return answerMetrics();
    case Route::Unknown:
        break;
    }
    return textReply(404, "no such page; see /");
}

QByteArray Service::entityTag(ImageFormat format, const QByteArray &canonical) const
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(m_identity);
    hash.addData(QByteArrayView("\n"));
    hash.addData(QByteArrayView(imageFormatName(format).data(), imageFormatName(format).size()));
    hash.addData(QByteArrayView("?"));
    hash.addData(canonical);
    return '"' + hash.result().toHex().left(32) + '"';
}

Reply Service::answerButton(ImageFormat format, const Request &request)
{
    const ParsedButtonRequest parsed = parseButtonRequest(format, request.query);
    if (const auto *fault = std::get_if<RequestFault>(&parsed))
        return textReply(400, describeFault(*fault).toUtf8());
    const ButtonRequest &button = std::get<ButtonRequest>(parsed);
    const QByteArray canonical = canonicalQuery(button);
    const QByteArray tag = entityTag(format, canonical);

    Reply reply{200,
                format == ImageFormat::Png ? "image/png" : "image/bmp",
                {},
                {{"ETag", tag},
                 {"Cache-Control", kImageCacheControl},
                 {"Access-Control-Allow-Origin", "*"}}};
    if (!request.ifNoneMatch.isEmpty() && tagMatches(request.ifNoneMatch, tag)) {
        reply.status = 304;
        return reply;
    }
    if (!button.downloadName.isEmpty())
        reply.headers.append({QByteArray("Content-Disposition"),
                              "attachment; filename=\"" + button.downloadName.toLatin1() + '"'});

    const QByteArray key = tag;
    if (std::optional<QByteArray> kept = m_cache.find(key)) {
        reply.body = *kept;
        return reply;
    }
    const auto start = std::chrono::steady_clock::now();
    reply.body = drawButton(button);
    m_metrics.countRender(std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count());
    if (reply.body.isEmpty())
        return textReply(500, "the image cannot be encoded");
    reply.body = m_cache.insert(key, reply.body);
    return reply;
}

Reply Service::answerHealth(const Request &request) const
{
    Reply reply = request.stopping ? textReply(503, "stopping") : textReply(200, "ok");
    // A cache in front must ask every time: the answer is about now.
    reply.headers.append({QByteArray("Cache-Control"), QByteArray("no-store")});
    return reply;
}

Reply Service::answerMetrics() const
{
    return {200,
            "text/plain; version=0.0.4; charset=utf-8",
            m_metrics.text(m_cache.bytes(), m_cache.entries()),
            {}};
}

} // namespace corvane::server
