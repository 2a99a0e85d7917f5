#include "savedialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QSettings>

#ifdef CORVANE_PLATFORM_WINDOWS
#include "nativesavedialog.h"
#endif

namespace corvane {

// Qt's file dialog keeps its history, last folder and view in the "QtProject" settings and
// reads them back at the next start; on Windows in the registry, under the key that every Qt
// program's dialog shares. The component keeps its file name for the run only, so those
// settings become a file, in a folder that can be neither read nor created: one under a file,
// the program's own on Windows.
void keepNoDialogSettings()
{
    QSettings::setDefaultFormat(QSettings::IniFormat);
#ifdef CORVANE_PLATFORM_WINDOWS
    const QString nowhere = QCoreApplication::applicationFilePath();
#else
    const QString nowhere = QStringLiteral("/dev/null");
#endif
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, nowhere);
        QSettings::setPath(format, QSettings::SystemScope, nowhere);
    }
}

QList<std::pair<QString, QStringList>> SaveDialog::fileTypes() const
{
    QList<std::pair<QString, QStringList>> result;
    const QStringList parts = m_filter.split(u'|');
    // The text ends with a '|', so a last, unpaired part is that empty remainder.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString &pattern : patterns)
            pattern = pattern.trimmed();
        result.append({parts[i], patterns});
    }
    return result;
}

QStringList SaveDialog::nameFilters() const
{
    QStringList result;
    for (const auto &[description, patterns] : fileTypes())
        result << QStringLiteral("%1 (%2)").arg(description, patterns.join(u' '));
    return result;
}

void SaveDialog::setCheck(const QString &label, const QString &objectName)
{
    m_checkLabel = label;
    m_checkName = objectName;
}

void SaveDialog::configureSaveDialog(QFileDialog &dialog)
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
    if (m_checkLabel.isEmpty())
        return;
    auto *check = new QCheckBox(m_checkLabel, &dialog);
    check->setObjectName(m_checkName);
    check->setChecked(m_checkShown);
    QObject::connect(check, &QCheckBox::toggled, &dialog, [this](bool on) { m_checkShown = on; });
    // Qt's own dialog lays out its rows in a grid; the check goes below the file type.
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
        grid->addWidget(check, grid->rowCount(), 0, 1, grid->columnCount());
    else if (dialog.layout())
        dialog.layout()->addWidget(check);
}

std::optional<QString> SaveDialog::runSaveDialog(QWidget *owner)
{
#ifdef CORVANE_PLATFORM_WINDOWS
    // Windows' own dialog, with the places Explorer shows. Qt's stands in only where it cannot
    // be made.
    NativeSaveRequest request{owner, m_fileName, fileTypes(), m_checkLabel, m_checkShown};
    QString chosen;
    switch (showNativeSaveDialog(request, chosen)) {
    case NativeSaveOutcome::Chosen:
        m_checkShown = request.checked;
        return chosen;
    case NativeSaveOutcome::Cancelled:
        return std::nullopt;
    case NativeSaveOutcome::Unavailable:
        break;
    }
#endif
    QFileDialog dialog(owner);
    configureSaveDialog(dialog);
    // Blocks its owner only: the About dialog has no owner and keeps answering meanwhile.
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

bool SaveDialog::showSave(QWidget *owner)
{
    m_checkShown = m_checked;
    const std::optional<QString> chosen =
        m_chooser ? m_chooser(owner, m_fileName, nameFilters()) : runSaveDialog(owner);
    if (!chosen || chosen->isEmpty())
        return false;
    m_fileName = *chosen;
    m_checked = m_checkShown;
    return true;
}

} // namespace corvane
