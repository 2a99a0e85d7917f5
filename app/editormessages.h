#pragma once

#include "imagefile.h"
#include "printfailure.h"

#include <QString>

namespace corvane {

// The editor's words for what the shared writing and printing code reports: Japanese, as the
// whole editor speaks.

// 出力's and PNG で保存…'s message box: the file, then the reason.
QString saveFailureMessage(const QString &path, const WriteFailure &failure);

// The reason a page was not printed, in one sentence.
QString printFailureReason(const PrintFailure &failure);

// 印刷's message box: that nothing was printed, then the reason.
QString printFailureMessage(const PrintFailure &failure);

} // namespace corvane
