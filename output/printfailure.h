#pragma once

#include <QString>
#include <QStringList>

#include <utility>

namespace corvane {

// Why a page was not printed, for the editor to word: the printing code tells what happened,
// never in whose language.
enum class PrintProblem {
    ServiceUnreachable,    // the printing service does not answer
    NoDefaultPrinter,      // no printer is set as the default
    DefaultPrinterMissing, // the default names a queue (`name`) the service does not have
    NotAcceptingJobs,      // the queue `name` refuses jobs
    Stopped,               // the queue `name` is stopped
    DeviceUnavailable,     // the printer `name` (a queue, or a PDF printer's file) cannot be used
    ServiceError,          // anything else the service reports; `detail` has its own words
    ModuleNotFound,        // no printing module at any of `searched`
    ModuleNotLoaded,       // the module `name` does not load; `detail` has the loader's words
    EntryPointMissing,     // the module `name` loads but lacks the entry point
};

struct PrintFailure {
    PrintFailure() = default;
    explicit PrintFailure(PrintProblem problem, QString name = {}, QString detail = {})
        : problem(problem), name(std::move(name)), detail(std::move(detail))
    {
    }

    PrintProblem problem = PrintProblem::ServiceError;
    QString name;         // the printer, file or module the problem is about, where one is
    QString detail;       // the service's or the loader's own words, where they add something
    QStringList searched; // the places the module was looked for
};

} // namespace corvane
