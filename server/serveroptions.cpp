/*
 * Reads the command line into a ServerOptions, or into the text and status the program ends with
 * instead. parseServerOptions starts from the struct's defaults, lets QCommandLineParser split the
 * arguments, then checks them in turn: help, version, stray arguments, address, numbers, log
 * settings. The first problem found returns through usageError, so a caller gets either complete
 * options or one message. Nothing here prints or exits.
 */
#include "serveroptions.h"

#include "buttonrenderer.h"
#include "fieldquote.h"
#include "programinfo.h"

#include <QCommandLineParser>

#include <arpa/inet.h>

#include <optional>

namespace corvane::server {

namespace {

constexpr auto kProgramName = "corvane-button-server";

// A whole-number option with the member it sets and its inclusive range, so that one loop can
// check and store them all.
struct NumberOption {
    QCommandLineOption option;
    int ServerOptions::*field;
    int smallest;
    int largest;
};

CommandLineExit usageError(const QString &message)
{
    // Both texts go in through one arg() call, so a '%1' within the message is left as it is.
    return {cli::kExitUsage, QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n")
                                 .arg(QLatin1StringView(kProgramName), message)};
}

bool isAddress(const QString &text)
{
    // Sixteen bytes hold an IPv6 address, the larger of the two that inet_pton writes here.
    // Characters outside Latin-1 turn into '?', which neither family accepts.
    unsigned char bytes[16];
    const QByteArray latin = text.toLatin1();
    return ::inet_pton(AF_INET, latin.constData(), bytes) == 1 ||
           ::inet_pton(AF_INET6, latin.constData(), bytes) == 1;
}

// "ADDR:PORT", with an IPv6 address in brackets; false when it is not that.
bool readListen(const QString &text, ServerOptions &options)
{
    // The last colon parts the port from the address, as IPv6 has colons of its own: "[::1]:8080"
    // gives "[::1]" and "8080". Without brackets, "::1:8080" leaves "::1", whose colon gets it
    // refused below.
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon < 0)
        return false;
    QString address = text.first(colon);
    if (address.startsWith(u'[') && address.endsWith(u']'))
        address = address.sliced(1, address.size() - 2);
    else if (address.contains(u':'))
        return false;
    const std::optional<int> port = cli::parseWholeNumber(text.sliced(colon + 1), 65535);
    if (!port || !isAddress(address))
        return false;
    // Written only once both parts have passed, so a refused text leaves the options untouched.
    options.address = address;
    options.port = *port;
    return true;
}

} // namespace

std::variant<ServerOptions, CommandLineExit> parseServerOptions(const QStringList &arguments)
{
    ServerOptions options;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Serves Corvane buttons over HTTP: /button.png and /button.bmp with the "
                       "renderer's options\nas query parameters, /templates.json, /healthz and "
                       "/metrics. See corvane-button-server(1)."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption listen(
        QStringLiteral("listen"),
        QStringLiteral("Address and port to listen on (default 127.0.0.1:8080; port 0 picks a "
                       "free one)."),
        QStringLiteral("ADDR:PORT"));
    // Built on each call because the help texts quote the defaults from `options`, which must
    // therefore still be unchanged at this point.
    NumberOption numbers[] = {
        {{QStringLiteral("threads"),
          QStringLiteral("Threads answering requests (default: one per processor)."),
          QStringLiteral("N")},
         &ServerOptions::threads,
         1,
         256},
        {{QStringLiteral("max-connections"),
          QStringLiteral("Connections open at once (default %1).").arg(options.maxConnections),
          QStringLiteral("N")},
         &ServerOptions::maxConnections,
         1,
         100000},
        {{QStringLiteral("connection-timeout"),
          QStringLiteral("Seconds a connection may idle or take to send a request's head "
                         "(default %1).")
              .arg(options.connectionTimeoutSeconds),
          QStringLiteral("S")},
         &ServerOptions::connectionTimeoutSeconds,
         1,
         3600},
        {{QStringLiteral("per-ip"),
          QStringLiteral("Connections open at once from one address (default %1).")
              .arg(options.perIpConnections),
          QStringLiteral("N")},
         &ServerOptions::perIpConnections,
         1,
         100000},
        {{QStringLiteral("cache-size"),
          QStringLiteral("Megabytes of rendered answers kept in memory (default %1).")
              .arg(options.cacheMegabytes),
          QStringLiteral("MB")},
         &ServerOptions::cacheMegabytes,
         1,
         4096},
    };
    const QCommandLineOption logFormat(QStringLiteral("log-format"),
                                       QStringLiteral("Request log lines as text (default) or "
                                                      "json."),
                                       QStringLiteral("text|json"));
    const QCommandLineOption logTargets(
        QStringLiteral("log-targets"),
        QStringLiteral("Log each request's target as the client wrote it (escaped)."));
    parser.addOption(listen);
    for (const NumberOption &number : numbers)
        parser.addOption(number.option);
    parser.addOptions({logFormat, logTargets});

    // parse() only reports, where process() would print and exit by itself; that is why errors,
    // help and version are each handled here.
    if (!parser.parse(arguments))
        return usageError(cli::escapeControls(parser.errorText()));
    // addHelpOption() also registers --help-all, which the returned option does not cover, so it
    // is asked for by name.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all")))
        return CommandLineExit{cli::kExitSuccess, parser.helpText()};
    if (parser.isSet(version))
        return CommandLineExit{
            cli::kExitSuccess,
            QStringLiteral("%1 %2\n").arg(QLatin1StringView(kProgramName), cli::versionString())};
    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("unexpected argument %1")
                              .arg(cli::quoteField(parser.positionalArguments().constFirst())));
    if (parser.isSet(listen) && !readListen(parser.value(listen), options))
        return usageError(QStringLiteral("--listen %1 is not an address and port written "
                                         "ADDR:PORT ([ADDR]:PORT for IPv6)")
                              .arg(cli::quoteField(parser.value(listen))));
    for (const NumberOption &number : numbers) {
        if (!parser.isSet(number.option))
            continue;
        const QString name = number.option.names().constFirst();
        const std::optional<int> value =
            cli::parseWholeNumber(parser.value(number.option), number.largest);
        // parseWholeNumber is given the upper limit alone, so the lower one is checked here.
        // "--threads 0" is refused, although 0 is the field's default for one per processor.
        if (!value || *value < number.smallest)
            return usageError(QStringLiteral("--%1 %2 is not a whole number from %3 to %4")
                                  .arg(name, cli::quoteField(parser.value(number.option)))
                                  .arg(number.smallest)
                                  .arg(number.largest));
        options.*number.field = *value;
    }
    if (parser.isSet(logFormat)) {
        const QString format = parser.value(logFormat);
        // Compared exactly: "JSON" is refused.
        if (format != u"text" && format != u"json")
            return usageError(
                QStringLiteral("--log-format %1 is not text or json").arg(cli::quoteField(format)));
        options.logFormat = format == u"json" ? LogFormat::Json : LogFormat::Text;
    }
    options.logTargets = parser.isSet(logTargets);
    return options;
}

} // namespace corvane::server
