#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QList>
#include <QPair>

#include <array>

namespace corvane::server {

// What the service answers. A new route is added here and to kRoutes in routes.cpp, and
// answered in Service::answer; metrics and the log follow the list.
enum class Route {
    Index,
    Stylesheet,
    Script,
    Favicon,
    ButtonBmp,
    ButtonPng,
    Templates,
    Health,
    Metrics,
    Unknown
};
inline constexpr int kRouteCount = int(Route::Unknown) + 1;

// The route a request's path (without its query) names; Unknown for any other path.
Route routeForPath(QByteArrayView path);

// The route as the log and the metrics name it: its path, or "other" for Unknown, so that
// neither ever holds what a client wrote.
QLatin1StringView routeLabel(Route route);

// A request as the routes see it, after the HTTP layer has checked its size and method.
struct Request {
    Route route = Route::Unknown;
    QByteArrayView query; // without '?'
    QByteArrayView ifNoneMatch;
    QByteArrayView acceptEncoding;
    bool stopping = false; // the server is letting its last requests finish
};

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// An answer, free of the HTTP library: the layer below turns it into one.
struct Reply {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    HeaderList headers;
};

// A plain-text answer: `text` and a line end.
Reply textReply(int status, const QByteArray &text);

} // namespace corvane::server
