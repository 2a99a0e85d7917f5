#pragma once

#include "buttonrequest.h"

#include <QString>

namespace corvane::server {

// The one-line reason a 400 answer gives, in English and in the renderer's words for the
// same mistakes.
QString describeFault(const RequestFault &fault);

} // namespace corvane::server
