#include "service.h"

#include "buttondrawer.h"
#include "editorpage.h"
#include "requestwords.h"
#include "templates.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <zlib.h>

#include <chrono>

namespace corvane::server {

namespace {

// A given URL's button never changes within a version of the program.
constexpr auto kImageCacheControl = "public, max-age=31536000, immutable";

// Four locks a format, so that the request threads seldom meet at one; a shard, 1 MB of the
// default 8, still keeps a BMP up to 128 KB (scale 5).
constexpr int kCacheShardsPerFormat = 4;

QByteArray templatesJson()
{
    QJsonArray templates;
    for (int i = 0; i < kTemplateCount; ++i) {
        const TemplateColour &colour = kTemplateColours[i];
        templates.append(QJsonObject{
            {QStringLiteral("index"), i},
            {QStringLiteral("color"),
             QStringLiteral("#%1")
                 .arg((colour.red << 16) | (colour.green << 8) | colour.blue, 6, 16, QChar(u'0'))
                 .toUpper()},
            {QStringLiteral("name"), QLatin1String(colour.name)}});
    }
    return QJsonDocument(templates).toJson(QJsonDocument::Indented);
}

// The page's files travel inside the program, as every resource does.
QByteArray pageFile(const QString &name)
{
    // A resource that cannot be opened gives an empty body, not an error.
    QFile page(QStringLiteral(":/corvane-server/") + name);
    return page.open(QIODevice::ReadOnly) ? page.readAll() : QByteArray();
}

QByteArray contentTag(QByteArrayView body)
{
    return '"' + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex().left(32) + '"';
}

// The page and its files (nosniff is on every answer) run nothing from elsewhere and nothing
// written into the page: the one script and the one style sheet come from this server, and the
// images too.
constexpr auto kPagePolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'";

// The strong tag of the picture that `canonical` names in `format`, drawn by a program whose
// drawingIdentity() has the digest `identityDigest`.
QByteArray imageTag(QByteArrayView identityDigest, ImageFormat format, QByteArrayView canonical)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(identityDigest);
    hash.addData(QByteArrayView(imageFormatName(format).data(), imageFormatName(format).size()));
    hash.addData(QByteArrayView("?"));
    hash.addData(canonical);
    return '"' + hash.result().toHex().left(32) + '"';
}

} // namespace

bool acceptsGzip(QByteArrayView acceptEncoding)
{
    for (const QByteArray &item : acceptEncoding.toByteArray().split(',')) {
        const QList<QByteArray> parts = item.split(';');
        const QByteArray coding = parts.constFirst().trimmed().toLower();
        if (coding != "gzip" && coding != "x-gzip" && coding != "*")
            continue;
        bool refused = false;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QByteArray parameter = parts[i].trimmed().toLower();
            if (parameter.startsWith("q=")) {
                bool ok = false;
                const double quality = parameter.mid(2).toDouble(&ok);
                refused = !ok || quality <= 0;
            }
        }
        if (!refused)
            return true;
    }
    return false;
}

QByteArray gzipped(QByteArrayView data, int level)
{
    z_stream stream{};
    // 15 + 16: a gzip header and trailer around the deflate stream.
    if (deflateInit2(&stream, level, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size())) + 32), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const qsizetype written = qsizetype(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        return {};
    out.truncate(written);
    return out;
}

Service::PageFile makePageFile(const QByteArray &contentType, const QByteArray &body)
{
    Service::PageFile file{contentType, body, gzipped(body, 9), contentTag(body)};
    if (file.gzipped.size() >= body.size())
        file.gzipped.clear();
    return file;
}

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

Service::Service(qsizetype cacheBytes)
    : Service(cacheBytes, drawingIdentity(currentDrawingInputs()))
{
}

Service::Service(qsizetype cacheBytes, const QByteArray &identity)
    : m_cache(cacheBytes, int(kImageFormats.size()), kCacheShardsPerFormat),
      m_identityDigest(QCryptographicHash::hash(identity, QCryptographicHash::Sha256)),
      m_templates(templatesJson()), m_indexPage(pageFile(QStringLiteral("index.html"))),
      m_stylesheet(makePageFile("text/css; charset=utf-8", pageFile(QStringLiteral("editor.css")))),
      m_script(
          makePageFile("text/javascript; charset=utf-8", pageFile(QStringLiteral("editor.js")))),
      m_favicon(makePageFile("image/x-icon", pageFile(QStringLiteral("favicon.ico"))))
{
}

Reply Service::answerPageFile(const PageFile &file, const Request &request) const
{
    // A compressed answer is another representation, with a tag of its own.
    const bool compressed = !file.gzipped.isEmpty() && acceptsGzip(request.acceptEncoding);
    const QByteArray tag = compressed ? file.tag.chopped(1) + "-gzip\"" : file.tag;
    Reply reply{200,
                file.contentType,
                {},
                {{"Content-Security-Policy", kPagePolicy},
                 {"Referrer-Policy", "no-referrer"},
                 // The page's files change with the program: a cache asks again each time,
                 // and the tag spares it the bytes when nothing changed.
                 {"Cache-Control", "no-cache"},
                 {"ETag", tag},
                 {"Vary", "Accept-Encoding"}}};
    if (compressed)
        reply.headers.append({QByteArray("Content-Encoding"), QByteArray("gzip")});
    if (!request.ifNoneMatch.isEmpty() && tagMatches(request.ifNoneMatch, tag)) {
        reply.status = 304;
        return reply;
    }
    reply.body = compressed ? file.gzipped : file.body;
    return reply;
}

Reply Service::answer(const Request &request)
{
    switch (request.route) {
    case Route::Index: {
        // Filled in for each state; quick to compress, as it is small.
        const QByteArray page = editorPage(m_indexPage, request.query);
        PageFile file{"text/html; charset=utf-8", page, {}, contentTag(page)};
        if (acceptsGzip(request.acceptEncoding))
            file.gzipped = gzipped(page, 6);
        return answerPageFile(file, request);
    }
    case Route::Stylesheet:
        return answerPageFile(m_stylesheet, request);
    case Route::Script:
        return answerPageFile(m_script, request);
    case Route::Favicon:
        return answerPageFile(m_favicon, request);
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

Reply Service::answerButton(ImageFormat format, const Request &request)
{
    const ParsedButtonRequest parsed = parseButtonRequest(format, request.query);
    if (const auto *fault = std::get_if<RequestFault>(&parsed))
        return textReply(400, describeFault(*fault).toUtf8());
    const ButtonRequest &button = std::get<ButtonRequest>(parsed);
    const QByteArray canonical = canonicalQuery(button);
    const QByteArray tag = imageTag(m_identityDigest, format, canonical);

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
    // Each format keeps its share of the cache: a run of large BMPs leaves the PNGs alone.
    const int part = int(format);
    if (std::optional<QByteArray> kept = m_cache.find(key, part)) {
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
    reply.body = m_cache.insert(key, reply.body, part);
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
