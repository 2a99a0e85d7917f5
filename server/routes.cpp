/*
 * One table ties paths to routes; routeForPath reads it one way and routeLabel the other, so the
 * two agree.
 */
#include "routes.h"

namespace corvane::server {

namespace {

struct RouteEntry {
    Route route;
    QLatin1StringView path;
};

using namespace Qt::Literals::StringLiterals;

// The size follows the enum, less Unknown: a surplus row does not compile, but a forgotten one
// leaves a zeroed row, Route::Index with an empty path. Paths match whole, so "/metrics/" is
// Unknown.
constexpr std::array<RouteEntry, kRouteCount - 1> kRoutes{{
    {Route::Index, "/"_L1},
    {Route::Stylesheet, "/editor.css"_L1},
    {Route::Script, "/editor.js"_L1},
    {Route::Favicon, "/favicon.ico"_L1},
    {Route::ButtonBmp, "/button.bmp"_L1},
    {Route::ButtonPng, "/button.png"_L1},
    {Route::Templates, "/templates.json"_L1},
    {Route::Health, "/healthz"_L1},
    {Route::Metrics, "/metrics"_L1},
}};

} // namespace

Route routeForPath(QByteArrayView path)
{
    for (const RouteEntry &entry : kRoutes) {
        if (path == QByteArrayView(entry.path.data(), entry.path.size()))
            return entry.route;
    }
    return Route::Unknown;
}

QLatin1StringView routeLabel(Route route)
{
    for (const RouteEntry &entry : kRoutes) {
        if (entry.route == route)
            return entry.path;
    }
    return "other"_L1;
}

Reply textReply(int status, const QByteArray &text)
{
    return {status, "text/plain; charset=utf-8", text + '\n', {}};
}

} // namespace corvane::server
