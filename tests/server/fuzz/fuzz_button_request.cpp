// libFuzzer target: any bytes as a URL's query, through the query splitter and the parameter
// rules. Nothing may crash or leak, every refusal has a one-line reason, and every accepted
// query's canonical spelling is read back to itself.
#include "buttonrequest.h"
#include "querystring.h"
#include "requestwords.h"

#include <cstdint>
#include <cstdlib>

using namespace corvane;
using namespace corvane::server;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView query(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const std::optional<QList<QueryField>> fields = splitQuery(query)) {
        for (const QueryField &field : *fields) {
            const std::optional<QList<QueryField>> again =
                splitQuery("v=" + percentEncoded(field.value));
            if (!again || again->size() != 1 || again->constFirst().value != field.value)
                std::abort();
        }
    }
    for (const ImageFormat format : kImageFormats) {
        const ParsedButtonRequest parsed = parseButtonRequest(format, query);
        if (const auto *fault = std::get_if<RequestFault>(&parsed)) {
            const QString reason = describeFault(*fault);
            if (reason.isEmpty() || reason.contains(u'\n') || reason.contains(u'\r'))
                std::abort();
            continue;
        }
        const QByteArray canonical = canonicalQuery(std::get<ButtonRequest>(parsed));
        const ParsedButtonRequest reread = parseButtonRequest(format, canonical);
        const auto *request = std::get_if<ButtonRequest>(&reread);
        if (!request || canonicalQuery(*request) != canonical)
            std::abort();
    }
    return 0;
}
