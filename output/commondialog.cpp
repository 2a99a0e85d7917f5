#include "commondialog.h"

#include <QFileDialog>

namespace corvane {

CommonDialog::CommonDialog() = default;

QStringList CommonDialog::nameFilters() const
{
    QStringList result;
    const QStringList parts = m_filter.split(u'|');
    // The text ends with a '|', so a last, unpaired part is that empty remainder.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString &pattern : patterns)
            pattern = pattern.trimmed();
        result << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(u' '));
    }
    return result;
}

void CommonDialog::configureSaveDialog(QFileDialog &dialog) const
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QString());
    dialog.setNameFilters(nameFilters());
    if (!m_fileName.isEmpty())
        dialog.selectFile(m_fileName);
    if (m_extension)
        m_extension(dialog);
}

std::optional<QString> CommonDialog::runSaveDialog(QWidget *owner) const
{
    QFileDialog dialog(owner);
    configureSaveDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

bool CommonDialog::showSave(QWidget *owner)
{
    const std::optional<QString> chosen =
        m_chooser ? m_chooser(owner, m_fileName, nameFilters()) : runSaveDialog(owner);
    if (!chosen || chosen->isEmpty())
        return false;
    m_fileName = *chosen;
    return true;
}

} // namespace corvane
