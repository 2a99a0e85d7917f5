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

bool PrintModule::printImage(const QImage &image, QString *errorMessage)
{
    if (!m_printImage) {
        QString reason;
        m_printImage = load(&reason);
        if (!m_printImage) {
            if (errorMessage)
                *errorMessage = reason;
            return false;
        }
    }
    return m_printImage(image, errorMessage);
}

PrintImageFunction PrintModule::load(QString *reason)
{
    for (const QString &path : std::as_const(m_candidates)) {
        if (!QFileInfo::exists(path))
            continue;
        // Not the first that loads: a broken module beside the program must not hide behind
        // an older one elsewhere.
        QLibrary library(path);
        QString detail;
        if (library.load()) {
            if (auto entry =
                    reinterpret_cast<PrintImageFunction>(library.resolve(kPrintImageEntry)))
                return entry;
            // The loader's own words would be "Unknown error".
            detail =
                QStringLiteral("関数 %1 が見つかりません").arg(QLatin1String(kPrintImageEntry));
        } else {
            detail = library.errorString();
        }
        *reason = QStringLiteral("印刷モジュール「%1」を読み込めません。（%2）")
                      .arg(QDir::toNativeSeparators(path), detail);
        return nullptr;
    }
    QStringList tried;
    for (const QString &path : std::as_const(m_candidates))
        tried << QDir::toNativeSeparators(path);
    *reason = QStringLiteral("印刷モジュールが見つかりません（%1）。")
                  .arg(tried.join(QStringLiteral("、")));
    return nullptr;
}

} // namespace corvane
