// The printing module's one entry point: the editor loads the module at the first 印刷, so that
// the print support and CUPS cost its start-up nothing.
#include "printentry.h"
#include "printing.h"

#include <QtGlobal>

#include <type_traits>

extern "C" Q_DECL_EXPORT bool corvane_print_image(const QImage &image,
                                                  corvane::PrintFailure *failure)
{
    std::optional<corvane::PrintFailure> result = corvane::printImage(image);
    if (result && failure)
        *failure = std::move(*result);
    return !result;
}

static_assert(std::is_same_v<decltype(&corvane_print_image), corvane::PrintImageFunction>,
              "the editor calls the entry point through PrintImageFunction");
