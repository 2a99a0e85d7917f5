#include "commondialog.h"

#include <QFileDialog>
#include <QSettings>

#include <mutex>

namespace corvane {

namespace {

// Qt's file dialog keeps its history, last folder and view in the "QtProject" settings and
// reads them back at the next start. The component keeps its file name for the run only, so
// those settings go to a folder that can be neither read nor created: one under a file.
void keepNoSettings()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const QString nowhere = QStringLiteral("/dev/null");
        for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
            QSettings::setPath(format, QSettings::UserScope, nowhere);
            QSettings::setPath(format, QSettings::SystemScope, nowhere);
        }
    });
}

} // namespace

CommonDialog::CommonDialog()
{
    keepNoSettings();
}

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
    // Blocks its owner only: the About dialog has no owner and keeps answering meanwhile.
    dialog.setWindowModality(Qt::WindowModal);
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
