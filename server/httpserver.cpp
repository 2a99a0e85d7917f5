#include "httpserver.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <optional>
#include <thread>

namespace corvane::server {

using Clock = std::chrono::steady_clock;

// One request, from its request line to its completion (or its connection's close).
struct RequestState {
    Clock::time_point start = Clock::now();
    QByteArray target; // as the client wrote it; empty when longer than kMaxTargetBytes
    bool targetTooLong = false;
    bool targetUnsafe = false;       // holds a space or a control character (NUL included)
    const char *rawTarget = nullptr; // where the library keeps the target, to find a NUL in it
    std::size_t rawLength = 0;
    QByteArray method;
    QByteArray version;
    Route route = Route::Unknown;
    int status = 0; // as queued; 0 while none is
    std::int64_t bytes = 0;
    bool headRead = false;
    bool answered = false;
    bool refusedOnSocket = false; // answered at its request line, past the library
};

// What the server keeps of one open connection: the guard's view of it, and the request under
// way, so that a request the library drops without ending it is still ended when it closes.
struct OpenConnection {
    GuardedConnection *guarded = nullptr;
    RequestState *request = nullptr;
};

namespace {

std::int64_t microsecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
}

// Adds the lengths of name and value plus 4 for each header: Host with the value "a" counts 4 + 1
// + 4 = 9. Returning MHD_YES keeps the iteration going.
MHD_Result addHeaderSize(void *cls, MHD_ValueKind, const char *key, const char *value)
{
    *static_cast<std::size_t *>(cls) += std::strlen(key) + (value ? std::strlen(value) : 0) + 4;
    return MHD_YES;
}

std::size_t headerBytes(MHD_Connection *connection)
{
    std::size_t total = 0;
    MHD_get_connection_values(connection, MHD_HEADER_KIND, addHeaderSize, &total);
    return total;
}

// A body is announced by any Transfer-Encoding, or by a Content-Length other than zero (in
// any number of digits: "00" announces none either).
bool hasBody(MHD_Connection *connection)
{
    const char *length =
        MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    const char *encoding =
        MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING);
    if (encoding)
        return true;
    if (!length)
        return false;
    const std::size_t digits = std::strspn(length, "0123456789");
    return digits == 0 || length[digits] != '\0' || std::strspn(length, "0") != digits;
}

MHD_Result countHost(void *cls, MHD_ValueKind, const char *key, const char *)
{
    if (key && strcasecmp(key, MHD_HTTP_HEADER_HOST) == 0)
        ++*static_cast<int *>(cls);
    return MHD_YES;
}

// RFC 9112 (3.2): an HTTP/1.1 request names its host once; any request names it at most once.
std::optional<Reply> hostProblem(MHD_Connection *connection, const QByteArray &version)
{
    int hosts = 0;
    MHD_get_connection_values(connection, MHD_HEADER_KIND, countHost, &hosts);
    if (hosts > 1)
        return textReply(400, "the request has more than one Host header");
    if (hosts == 0 && version != MHD_HTTP_VERSION_1_0)
        return textReply(400, "an HTTP/1.1 request needs a Host header");
    return std::nullopt;
}

// Whether the library's target, from its request line, ends where the string the client's
// target gave ends: a NUL inside it would end the string early. The library keeps the
// version right after the target, in the same buffer; when it does not, nothing is concluded.
bool targetCutByNul(const char *target, std::size_t length, const char *version)
{
    if (!target || !version || version <= target || version - target > 65536)
        return false;
    return target + length + 1 != version;
}

// A target in absolute form ("http://host/path?query", RFC 9112, 3.2.2) as the origin form
// that names the same resource: the path and query alone.
QByteArray originForm(const QByteArray &target)
{
    for (const QByteArrayView scheme : {QByteArrayView("http://"), QByteArrayView("https://")}) {
        if (target.size() < scheme.size() ||
            QByteArrayView(target).first(scheme.size()).compare(scheme, Qt::CaseInsensitive) != 0)
            continue;
        const qsizetype end = target.indexOf('/', scheme.size());
        const qsizetype query = target.indexOf('?', scheme.size());
        if (end >= 0 && (query < 0 || end < query))
            return target.sliced(end);
        return query >= 0 ? '/' + target.sliced(query) : QByteArray("/");
    }
    return target;
}

void freeBody(void *holder)
{
    delete static_cast<QByteArray *>(holder);
}

// The routes whose answers any origin may use; every answer of theirs says so, refusals too,
// so that a page elsewhere can read why.
bool isCrossOrigin(Route route)
{
    return route == Route::ButtonPng || route == Route::ButtonBmp || route == Route::Templates;
}

void allowAnyOrigin(Reply &reply)
{
    for (const auto &header : reply.headers) {
        if (header.first.compare("Access-Control-Allow-Origin", Qt::CaseInsensitive) == 0)
            return;
    }
    reply.headers.append({QByteArray("Access-Control-Allow-Origin"), QByteArray("*")});
}

// The answer to a CORS preflight: GET and HEAD from any origin, with the one request header a
// page may want to send (If-None-Match), for a day.
Reply preflightReply()
{
    Reply reply{204, {}, {}, {}};
    reply.headers = {{"Access-Control-Allow-Origin", "*"},
                     {"Access-Control-Allow-Methods", "GET, HEAD"},
                     {"Access-Control-Allow-Headers", "If-None-Match"},
                     {"Access-Control-Max-Age", "86400"}};
    return reply;
}

ssize_t noBody(void *, std::uint64_t, char *, std::size_t)
{
    return MHD_CONTENT_READER_END_OF_STREAM;
}

// RFC 9110 (8.6) allows a 304 no Content-Length but its 200's, and libmicrohttpd (0.9.75) adds
// "Content-Length: 0" to every answer of a known length. Of unknown length, in its plain
// HTTP/1.0 manner (neither a length nor chunks), the 304 goes out with none, and the
// connection closes after it.
MHD_Response *notModifiedResponse(QByteArray *holder)
{
    MHD_Response *response =
        MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 64, noBody, holder, freeBody);
    if (response)
        MHD_set_response_options(response, MHD_RF_HTTP_1_0_COMPATIBLE_STRICT, MHD_RO_END);
    return response;
}

MHD_Result queue(MHD_Connection *connection, Reply reply, bool closeAfter, RequestState &state)
{
    if (isCrossOrigin(state.route))
        allowAnyOrigin(reply);
    // The body stays shared with the cache; the response holds a reference until it is sent.
    auto *holder = new QByteArray(reply.body);
    MHD_Response *response = reply.status == 304
                                 ? notModifiedResponse(holder)
                                 : MHD_create_response_from_buffer_with_free_callback_cls(
                                       std::size_t(holder->size()),
                                       const_cast<char *>(holder->constData()), freeBody, holder);
    if (!response) {
        delete holder;
        return MHD_NO;
    }
    if (!reply.contentType.isEmpty())
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE,
                                reply.contentType.constData());
    for (const auto &[name, value] : reply.headers)
        MHD_add_response_header(response, name.constData(), value.constData());
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    if (closeAfter)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result queued = MHD_queue_response(connection, unsigned(reply.status), response);
    MHD_destroy_response(response);
    state.status = reply.status;
    state.bytes = state.method == MHD_HTTP_METHOD_HEAD ? 0 : reply.body.size();
    state.answered = true;
    return queued;
}

Reply targetTooLongReply()
{
    return textReply(414, "the request target is longer than " +
                              QByteArray::number(kMaxTargetBytes) + " bytes");
}

Reply tooManyFieldsReply()
{
    return textReply(400,
                     "the query has more than " + QByteArray::number(kMaxQueryFields) + " fields");
}

// What the HTTP layer answers itself, before any route: nothing when the request may go on.
std::optional<Reply> refusal(const RequestState &state, MHD_Connection *connection)
{
    if (state.targetTooLong)
        return targetTooLongReply();
    if (headerBytes(connection) > std::size_t(kMaxHeaderBytes))
        return textReply(431, "the request's headers are larger than " +
                                  QByteArray::number(kMaxHeaderBytes) + " bytes");
    if (state.targetUnsafe)
        return textReply(400, "the request target holds a space or a control character");
    if (std::optional<Reply> refused = hostProblem(connection, state.version))
        return refused;
    if (state.method == MHD_HTTP_METHOD_OPTIONS && isCrossOrigin(state.route) &&
        MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Access-Control-Request-Method"))
        return preflightReply();
    if (state.method != MHD_HTTP_METHOD_GET && state.method != MHD_HTTP_METHOD_HEAD) {
        Reply reply = textReply(405, "only GET and HEAD are answered");
        reply.headers.append({QByteArray("Allow"), QByteArray("GET, HEAD")});
        return reply;
    }
    if (hasBody(connection))
        return textReply(413, "a request may have no body");
    return std::nullopt;
}

QByteArrayView pathOf(const QByteArray &target)
{
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? QByteArrayView(target) : QByteArrayView(target).first(mark);
}

OpenConnection *openConnection(MHD_Connection *connection)
{
    const MHD_ConnectionInfo *info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<OpenConnection *>(info->socket_context) : nullptr;
}

// The query's fields as the library splits them: every part between '&', empty ones too.
std::size_t queryFieldCount(const char *target)
{
    const char *query = std::strchr(target, '?');
    if (!query || query[1] == '\0')
        return 0;
    std::size_t fields = 1;
    for (const char *c = query + 1; *c; ++c)
        fields += *c == '&';
    return fields;
}

// The whole answer, head and body, as the library would send it with "Connection: close".
QByteArray answerBytes(const Reply &reply)
{
    char date[64] = {};
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (gmtime_r(&now, &utc))
        std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    const char *phrase = MHD_get_reason_phrase_for(unsigned(reply.status));
    QByteArray bytes =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + phrase +
        "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
        "\r\nDate: " + date + "\r\nContent-Type: " + reply.contentType + "\r\n";
    for (const auto &[name, value] : reply.headers)
        bytes += name + ": " + value + "\r\n";
    return bytes + "X-Content-Type-Options: nosniff\r\n\r\n" + reply.body;
}

// libmicrohttpd (0.9.75) keeps every query field in the connection's fixed memory and, when
// they do not fit, drops the request unanswered: no completion, the connection held until its
// timeout. A request line with more fields than any route takes is therefore answered here,
// on the socket, while the library has sent nothing for it; shutting the socket down then
// makes the library close the connection at once. The method is not known yet: a HEAD gets
// the reason too, harmless on a connection that closes. True when the answer went out whole.
bool refuseOnSocket(int socket, const Reply &reply)
{
    const QByteArray bytes = answerBytes(reply);
    const ssize_t sent =
        ::send(socket, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(socket, SHUT_RDWR);
    return sent == bytes.size();
}

} // namespace

struct HttpServer::Callbacks {
    static MHD_Result admit(void *cls, const sockaddr *address, socklen_t)
    {
        return static_cast<HttpServer *>(cls)->m_guard.admit(address) ? MHD_YES : MHD_NO;
    }

    static void connectionChanged(void *cls, MHD_Connection *connection, void **socketContext,
                                  MHD_ConnectionNotificationCode code)
    {
        auto *server = static_cast<HttpServer *>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo *fd =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            const MHD_ConnectionInfo *address =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
            auto *open = new OpenConnection;
            open->guarded = server->m_guard.opened(fd ? fd->connect_fd : -1,
                                                   address ? address->client_addr : nullptr);
            *socketContext = open;
        } else if (auto *open = static_cast<OpenConnection *>(*socketContext)) {
            // A request the library ended without telling completed() ends with its connection.
            if (open->request)
                server->finish(open, open->request, false);
            server->m_guard.closed(open->guarded);
            delete open;
            *socketContext = nullptr;
        }
    }

    static void *requestLineRead(void *cls, const char *uri, MHD_Connection *connection)
    {
        auto *server = static_cast<HttpServer *>(cls);
        OpenConnection *open = openConnection(connection);
        if (open && open->request)
            server->finish(open, open->request, false);
        server->m_inFlight.fetch_add(1);
        auto *state = new RequestState;
        if (open)
            open->request = state;
        const std::size_t length = std::strlen(uri);
        state->rawTarget = uri;
        state->rawLength = length;
        state->targetTooLong = length > std::size_t(kMaxTargetBytes);
        if (!state->targetTooLong) {
            state->target = QByteArray(uri, qsizetype(length));
            state->targetUnsafe = std::any_of(state->target.cbegin(), state->target.cend(),
                                              [](char c) { return uchar(c) <= ' ' || c == 0x7f; });
            state->route = routeForPath(pathOf(originForm(state->target)));
        }
        if (queryFieldCount(uri) > std::size_t(kMaxQueryFields) && open) {
            Reply reply = state->targetTooLong ? targetTooLongReply() : tooManyFieldsReply();
            if (isCrossOrigin(state->route))
                allowAnyOrigin(reply);
            state->status = reply.status;
            state->bytes = reply.body.size();
            state->answered = true;
            state->refusedOnSocket = refuseOnSocket(open->guarded->socket, reply);
        }
        return state;
    }

    static MHD_Result answer(void *cls, MHD_Connection *connection, const char *url,
                             const char *method, const char *version, const char *,
                             std::size_t *uploadSize, void **requestContext)
    {
        auto *server = static_cast<HttpServer *>(cls);
        auto *state = static_cast<RequestState *>(*requestContext);
        if (!state)
            return MHD_NO;
        if (state->method.isEmpty())
            state->method = method;
        if (state->refusedOnSocket)
            return MHD_NO; // answered already; the connection closes
        if (state->answered) {
            // The body of a request already refused: read and dropped.
            *uploadSize = 0;
            return MHD_YES;
        }
        if (!state->headRead) {
            state->headRead = true;
            state->version = version;
            // The library's url is the target it handed to requestLineRead, in the same place.
            state->targetUnsafe = state->targetUnsafe ||
                                  (url == state->rawTarget &&
                                   targetCutByNul(state->rawTarget, state->rawLength, version));
            OpenConnection *open = openConnection(connection);
            ConnectionGuard::requestStarted(open ? open->guarded : nullptr);
            // A refusal goes out at once, before any body is read, and the connection closes.
            if (std::optional<Reply> refused = refusal(*state, connection))
                return queue(connection, *refused, true, *state);
            // Answered on the next call, when the library knows the request is read whole:
            // an answer queued earlier costs the connection its keep-alive.
            return MHD_YES;
        }
        const bool stopping = server->m_stopping.load();
        const QByteArray target = originForm(state->target);
        const qsizetype mark = target.indexOf('?');
        Request request;
        request.route = state->route = routeForPath(pathOf(target));
        if (mark >= 0)
            request.query = QByteArrayView(target).sliced(mark + 1);
        request.ifNoneMatch =
            MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_IF_NONE_MATCH);
        request.acceptEncoding = MHD_lookup_connection_value(connection, MHD_HEADER_KIND,
                                                             MHD_HTTP_HEADER_ACCEPT_ENCODING);
        request.stopping = stopping;
        return queue(connection, server->m_service.answer(request), stopping, *state);
    }

    // The library words each answer of its own so. Those it makes before a request line is
    // whole (414, one too long for its memory; 505, an unknown HTTP version) reach neither
    // requestLineRead nor completed(): they are counted and logged here. Its other messages
    // tell a reader of the log nothing to act on.
    static void libraryMessage(void *cls, const char *format, va_list arguments)
    {
        static constexpr char kAnswer[] = "Error processing request (HTTP response code is %u";
        if (!format || std::strncmp(format, kAnswer, sizeof kAnswer - 1) != 0)
            return;
        va_list copy;
        va_copy(copy, arguments);
        const int status = int(va_arg(copy, unsigned));
        va_end(copy);
        if (status != 414 && status != 505)
            return;
        auto *server = static_cast<HttpServer *>(cls);
        server->m_service.metrics().countRequest(Route::Unknown, status);
        server->m_log.write({{}, Route::Unknown, status, 0, 0, {}});
    }

    static void completed(void *cls, MHD_Connection *connection, void **requestContext,
                          MHD_RequestTerminationCode code)
    {
        auto *server = static_cast<HttpServer *>(cls);
        auto *state = static_cast<RequestState *>(*requestContext);
        if (!state)
            return;
        *requestContext = nullptr;
        // The library answers a few malformed requests itself (its own 400, 414 or 431).
        if (state->status == 0) {
            const MHD_ConnectionInfo *info =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_HTTP_STATUS);
            if (info)
                state->status = int(info->http_status);
        }
        server->finish(openConnection(connection), state,
                       code == MHD_REQUEST_TERMINATED_COMPLETED_OK);
    }
};

void HttpServer::finish(OpenConnection *open, RequestState *state, bool sentWhole)
{
    if (open && open->request == state)
        open->request = nullptr;
    // Counted and logged as what the client got: an answer queued but never sent whole, or
    // none at all, is "not sent". The library's own answers end its connection with an error
    // code, sent or not; their status is taken as sent.
    const bool sent = state->refusedOnSocket || (state->answered ? sentWhole : state->status != 0);
    const int status = sent ? state->status : kNotSent;
    m_service.metrics().countRequest(state->route, status);
    m_log.write({state->method, state->route, status, sent ? state->bytes : 0,
                 microsecondsSince(state->start), state->target});
    ConnectionGuard::requestAnswered(open ? open->guarded : nullptr);
    delete state;
    m_inFlight.fetch_sub(1);
}

unsigned serverThreads(const ServerOptions &options)
{
    return options.threads > 0 ? unsigned(options.threads)
                               : std::max(1u, std::thread::hardware_concurrency());
}

// Keeps references to the service and the log, which must outlive the server. Nothing listens
// until start is called.
HttpServer::HttpServer(Service &service, const ServerOptions &options, const RequestLog &log)
    : m_service(service), m_options(options), m_log(log),
      m_guard(service.metrics(), options.maxConnections, options.perIpConnections,
              std::chrono::seconds(options.connectionTimeoutSeconds))
{
}

// The daemon has to end before the members are destroyed, because its threads use them. After stop
// the pointer is null and nothing is left to do.
HttpServer::~HttpServer()
{
    if (m_daemon)
        MHD_stop_daemon(m_daemon);
}

QString HttpServer::start()
{
    sockaddr_storage storage{};
    const QByteArray address = m_options.address.toLatin1();
    auto *v4 = reinterpret_cast<sockaddr_in *>(&storage);
    auto *v6 = reinterpret_cast<sockaddr_in6 *>(&storage);
    unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_ITC | MHD_USE_ERROR_LOG;
    if (::inet_pton(AF_INET, address.constData(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(quint16(m_options.port));
    } else if (::inet_pton(AF_INET6, address.constData(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(quint16(m_options.port));
        // The unspecified address takes IPv4 clients too, as "any address" does everywhere.
        flags |= IN6_IS_ADDR_UNSPECIFIED(&v6->sin6_addr) ? MHD_USE_DUAL_STACK : MHD_USE_IPv6;
    } else {
        return QStringLiteral("not an address");
    }
    const unsigned threads = serverThreads(m_options);
    m_daemon = MHD_start_daemon(
        flags, quint16(m_options.port), &Callbacks::admit, this, &Callbacks::answer, this,
        MHD_OPTION_SOCK_ADDR, &storage, MHD_OPTION_THREAD_POOL_SIZE, threads,
        // The guard keeps (and counts) both limits; the library's own, a little higher,
        // only catches what threads accepting at the same moment let past it.
        MHD_OPTION_CONNECTION_LIMIT, unsigned(m_options.maxConnections) + kAcceptSlack,
        MHD_OPTION_CONNECTION_TIMEOUT, unsigned(m_options.connectionTimeoutSeconds),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, std::size_t(kConnectionMemoryBytes),
        MHD_OPTION_EXTERNAL_LOGGER, &Callbacks::libraryMessage, this, MHD_OPTION_URI_LOG_CALLBACK,
        &Callbacks::requestLineRead, this, MHD_OPTION_NOTIFY_COMPLETED, &Callbacks::completed, this,
        MHD_OPTION_NOTIFY_CONNECTION, &Callbacks::connectionChanged, this, MHD_OPTION_END);
    if (!m_daemon)
        return QString::fromLocal8Bit(std::strerror(errno));
    return {};
}

int HttpServer::port() const
{
    const MHD_DaemonInfo *info =
        m_daemon ? MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT) : nullptr;
    return info ? info->port : 0;
}

void HttpServer::stop(std::chrono::milliseconds grace)
{
    if (!m_daemon)
        return;
    // Set before the wait, so that requests routed during it see the flag and their connections
    // close after the answer.
    m_stopping = true;
    // No new connection from here on; the listening socket is ours to close, once the
    // library's threads are gone.
    const MHD_socket listening = MHD_quiesce_daemon(m_daemon);
    const auto deadline = Clock::now() + grace;
    // Polls every 5 ms until no request is in flight or the grace is over. Idle open connections
    // do not hold it up.
    while (m_inFlight.load() > 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Closes the remaining connections and waits for the library's threads, which cuts off
    // requests that outlasted the grace.
    MHD_stop_daemon(m_daemon);
    // Keeps the destructor or a second stop from stopping the daemon again.
    m_daemon = nullptr;
    if (listening != MHD_INVALID_SOCKET)
        ::close(listening);
}

} // namespace corvane::server
