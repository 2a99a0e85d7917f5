#pragma once

#include "printentry.h"
#include "printfailure.h"

#include <QImage>
#include <QStringList>

#include <optional>

namespace corvane {

// The printing code, which lives in a module of its own, loaded on its first use: the editor
// then starts without the print support and CUPS.
class PrintModule {
public:
    // The module is the first of `candidates` that exists.
    explicit PrintModule(QStringList candidates);

    // The module where the program finds it: beside the program, or in the install's library
    // folder.
    static PrintModule &installed();

    // printImage() of printing.h, loading the module first if it is not loaded yet. A module
    // that is missing or does not load fails the call with a reason naming it; the next call
    // tries again.
    std::optional<PrintFailure> printImage(const QImage &image);

private:
    PrintImageFunction load(PrintFailure *failure);

    QStringList m_candidates;
    PrintImageFunction m_printImage = nullptr;
};

} // namespace corvane
