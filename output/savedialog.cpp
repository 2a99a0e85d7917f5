#include "savedialog.h"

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

#ifdef Q_OS_WIN
// On Windows the dialog's settings are in the registry, where no path leads them elsewhere,
// under the key that every Qt program's dialog shares. For as long as a dialog lives, what
// other programs left there is put aside, so that it reads nothing; then what the dialog
// wrote is taken away and theirs put back, and a key that was not there before goes again.
class RegistrySettingsAside {
public:
    RegistrySettingsAside()
    {
        QSettings software(kSoftware, QSettings::NativeFormat);
        m_hadQtProject = software.childGroups().contains(kQtProject);
        QSettings shared(QSettings::NativeFormat, QSettings::UserScope, kQtProject);
        m_hadDefaults = QSettings(kQtProjectKey, QSettings::NativeFormat)
                            .childGroups()
                            .contains(QStringLiteral("OrganizationDefaults"));
        shared.beginGroup(kGroup);
        for (const QString &key : shared.allKeys())
            m_kept.insert(key, shared.value(key));
        shared.endGroup();
        shared.remove(kGroup);
    }
    ~RegistrySettingsAside()
    {
        {
            QSettings shared(QSettings::NativeFormat, QSettings::UserScope, kQtProject);
            shared.remove(kGroup);
            shared.beginGroup(kGroup);
            for (auto it = m_kept.cbegin(); it != m_kept.cend(); ++it)
                shared.setValue(it.key(), it.value());
        }
        if (!m_hadDefaults) {
            QSettings qtProject(kQtProjectKey, QSettings::NativeFormat);
            qtProject.beginGroup(QStringLiteral("OrganizationDefaults"));
            const bool empty = qtProject.allKeys().isEmpty();
            qtProject.endGroup();
            if (empty)
                qtProject.remove(QStringLiteral("OrganizationDefaults"));
        }
        if (!m_hadQtProject &&
            QSettings(kQtProjectKey, QSettings::NativeFormat).allKeys().isEmpty())
            QSettings(kSoftware, QSettings::NativeFormat).remove(kQtProject);
    }
    RegistrySettingsAside(const RegistrySettingsAside &) = delete;
    RegistrySettingsAside &operator=(const RegistrySettingsAside &) = delete;

private:
    static inline const QString kSoftware = QStringLiteral("HKEY_CURRENT_USER\\Software");
    static inline const QString kQtProject = QStringLiteral("QtProject");
    static inline const QString kQtProjectKey =
        QStringLiteral("HKEY_CURRENT_USER\\Software\\QtProject");
    static inline const QString kGroup = QStringLiteral("FileDialog");
    QVariantMap m_kept;
    bool m_hadQtProject = false;
    bool m_hadDefaults = false;
};
#endif

} // namespace

SaveDialog::SaveDialog()
{
    keepNoSettings();
}

QStringList SaveDialog::nameFilters() const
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

void SaveDialog::configureSaveDialog(QFileDialog &dialog) const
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

std::optional<QString> SaveDialog::runSaveDialog(QWidget *owner) const
{
#ifdef Q_OS_WIN
    const RegistrySettingsAside aside; // outlives the dialog, which writes when it goes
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
    const std::optional<QString> chosen =
        m_chooser ? m_chooser(owner, m_fileName, nameFilters()) : runSaveDialog(owner);
    if (!chosen || chosen->isEmpty())
        return false;
    m_fileName = *chosen;
    return true;
}

} // namespace corvane
