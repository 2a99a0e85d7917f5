#include "printmodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <utility>

namespace corvane {

PrintModule::PrintModule(QStringList candidates) : m_candidates(std::move(candidates)) {}

PrintModule &PrintModule::installed()
{
    // Never unloaded: the print support keeps state of its own for the rest of the run.
    static PrintModule module([] {
        const QDir programDir(QCoreApplication::applicationDirPath());
        const QString file = QStringLiteral(CORVANE_PRINT_MODULE_FILE);
        QStringList candidates{
            programDir.filePath(file),
            QDir::cleanPath(programDir.filePath(QStringLiteral(CORVANE_PRINT_MODULE_DIR) +
                                                QLatin1Char('/') + file)),
        };
        // On Windows the install's place is beside the program.
        candidates.removeDuplicates();
        return candidates;
    }());
    return module;
}

std::optional<PrintFailure> PrintModule::printImage(const QImage &image)
{
    PrintFailure failure;
    if (!m_printImage) {
        m_printImage = load(&failure);
        if (!m_printImage)
            return failure;
    }
    if (m_printImage(image, &failure))
        return std::nullopt;
    return failure;
}

PrintImageFunction PrintModule::load(PrintFailure *failure)
{
    for (const QString &path : std::as_const(m_candidates)) {
        if (!QFileInfo::exists(path))
            continue;
        // Not the first that loads: a broken module beside the program must not hide behind
        // an older one elsewhere.
        QLibrary library(path);
        if (!library.load()) {
            *failure = PrintFailure(PrintProblem::ModuleNotLoaded, path, library.errorString());
            return nullptr;
        }
        if (auto entry = reinterpret_cast<PrintImageFunction>(library.resolve(kPrintImageEntry)))
            return entry;
        // The loader's own words would be "Unknown error".
        *failure = PrintFailure(PrintProblem::EntryPointMissing, path);
        return nullptr;
    }
    *failure = PrintFailure(PrintProblem::ModuleNotFound);
    failure->searched = m_candidates;
    return nullptr;
}

} // namespace corvane
