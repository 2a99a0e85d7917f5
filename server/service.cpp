/*
 * Answers the routes from content prepared in the constructor and from buttons drawn on demand.
 * Service::answer picks the reply by route. A button request is parsed, reduced to a canonical
 * query and hashed into a tag, which serves both as the ETag and as the cache key. Then come the
 * cheapest ways out first: 304 for a matching tag, the cached body, and last a drawing that is
 * timed and cached. After construction only the cache and the metrics change.
 */
#include "service.h"

#include "buttondrawer.h"
#include "editorpage.h"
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
        // Packs the channels into one number and pads it to six digits, as leading zeros would be
        // lost: 0, 0, 255 gives "ff", then "0000ff", then "0000FF".
        const QByteArray hex =
            QByteArray::number((colour.red << 16) | (colour.green << 8) | colour.blue, 16)
                .rightJustified(6, '0')
                .toUpper();
        // The comma goes before each entry but the first, as JSON allows none after the last.
        // Names are inserted unescaped, so the template table must not use quotes or backslashes
        // in them.
        json += (i ? ",\n " : "\n ") + QByteArray(R"({"index":)") + QByteArray::number(i) +
                R"(,"color":"#)" + hex + R"(","name":")" + colour.name + "\"}";
    }
    return json + "\n]\n";
}

// The page's files travel inside the program, as every resource does.
QByteArray pageFile(const QString &name)
{
    // A resource that cannot be opened gives an empty body, not an error.
    QFile page(QStringLiteral(":/corvane-server/") + name);
    return page.open(QIODevice::ReadOnly) ? page.readAll() : QByteArray();
}

// The page and its files (nosniff is on every answer) run nothing from elsewhere and nothing
// written into the page: the one script and the one style sheet come from this server, and the
// images too.
constexpr auto kPagePolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'";

Reply pageReply(const QByteArray &contentType, const QByteArray &body)
{
    return {200,
            contentType,
            body,
            {{"Content-Security-Policy", kPagePolicy},
             {"Referrer-Policy", "no-referrer"},
             // The page's files change with the program: a cache asks again each time.
             {"Cache-Control", "no-cache"}}};
}

} // namespace

bool tagMatches(QByteArrayView ifNoneMatch, QByteArrayView tag)
{
    // Splitting at commas works for this server's tags, which are hexadecimal digits in quotes.
    // The quotes belong to the comparison: `tag` is passed with them.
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

// The templates and page files are built once and stay const, so request threads read them without
// a lock.
Service::Service(qsizetype cacheBytes)
    : m_cache(cacheBytes), m_identity(drawingIdentity()), m_templates(templatesJson()),
      m_indexPage(pageFile(QStringLiteral("index.html"))),
      m_stylesheet(pageFile(QStringLiteral("editor.css"))),
      m_script(pageFile(QStringLiteral("editor.js")))
{
}

Reply Service::answer(const Request &request)
{
    switch (request.route) {
    case Route::Index:
        return pageReply("text/html; charset=utf-8", editorPage(m_indexPage, request.query));
    case Route::Stylesheet:
        return pageReply("text/css; charset=utf-8", m_stylesheet);
    case Route::Script:
        return pageReply("text/javascript; charset=utf-8", m_script);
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
    // Leaves the switch for the 404 below; with no default, compilers can point out a new Route
    // that has no answer.
    case Route::Unknown:
        break;
    }
    return textReply(404, "no such page; see /");
}

// Hashes the identity, a line feed, the format's name, '?' and the canonical query, so a change in
// any of them gives a new tag. Of the 64 hexadecimal digits of SHA-256 the first 32 are kept, and
// the quotes that ETag syntax requires are part of the result.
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
    // The tag is made from the canonical form, not the query as sent, so queries with the same
    // canonical form share one tag and one cache entry.
    const QByteArray canonical = canonicalQuery(button);
    const QByteArray tag = entityTag(format, canonical);

    Reply reply{200,
                format == ImageFormat::Png ? "image/png" : "image/bmp",
                {},
                {{"ETag", tag},
                 {"Cache-Control", kImageCacheControl},
                 {"Access-Control-Allow-Origin", "*"}}};
    // Decided before the cache is searched or anything drawn. The 304 keeps the ETag and caching
    // headers set above and has no body.
    if (!request.ifNoneMatch.isEmpty() && tagMatches(request.ifNoneMatch, tag)) {
        reply.status = 304;
        return reply;
    }
    if (!button.downloadName.isEmpty())
        reply.headers.append({QByteArray("Content-Disposition"),
                              "attachment; filename=\"" + button.downloadName.toLatin1() + '"'});

    const QByteArray key = tag;
    // No lock is held between this search and the insert below, so two threads that miss the same
    // key both draw it; the later insert leaves the first entry in place.
    if (std::optional<QByteArray> kept = m_cache.find(key)) {
        reply.body = *kept;
        return reply;
    }
    const auto start = std::chrono::steady_clock::now();
    reply.body = drawButton(button);
    m_metrics.countRender(std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count());
    // An empty body means the drawing failed. A fresh reply drops the ETag and the year-long
    // Cache-Control, and returning here keeps the failure out of the cache.
    if (reply.body.isEmpty())
        return textReply(500, "the image cannot be encoded");
    // Sends the array that insert returns, so that the reply shares the cached bytes and the
    // encoder's larger buffer can go. A body too big for the cache comes back all the same.
    reply.body = m_cache.insert(key, reply.body);
    return reply;
}

Reply Service::answerHealth(const Request &request) const
{
    // Once the server is stopping, the status turns to 503, so a checker that reads only the
    // status notices it.
    Reply reply = request.stopping ? textReply(503, "stopping") : textReply(200, "ok");
    // A cache in front must ask every time: the answer is about now.
    reply.headers.append({QByteArray("Cache-Control"), QByteArray("no-store")});
    return reply;
}

Reply Service::answerMetrics() const
{
    // The two cache figures are read under separate locks, so an insert in between can make them
    // differ by a moment.
    return {200,
            "text/plain; version=0.0.4; charset=utf-8",
            m_metrics.text(m_cache.bytes(), m_cache.entries()),
            {}};
}

} // namespace corvane::server
