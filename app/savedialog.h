#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class QFileDialog;
class QWidget;

namespace corvane {

// Keeps Qt's file dialog from storing or reading settings of its own (files, or the registry
// on Windows), so that nothing of a run outlasts it but the file the user saves. It sends
// every QSettings of the process nowhere: called once at start, before any dialog is shown.
void keepNoDialogSettings();

// The file dialog component the main window owns: a Windows-style filter text in, a save
// dialog shown from the path chosen last, that path kept for the rest of the run. On Windows
// it is the system's own save dialog; elsewhere Qt's.
class SaveDialog {
public:
    // Asks for a file name: the owner window, the initial path, the dialog's name filters.
    // Returns the chosen path, or nothing when the user cancels.
    using Chooser = std::function<std::optional<QString>(QWidget *owner, const QString &initialPath,
                                                         const QStringList &nameFilters)>;

    // "description|pattern|description|pattern|...", a pattern holding one or more
    // wildcards separated by ';'.
    void setFilter(const QString &filter) { m_filter = filter; }
    const QString &filter() const { return m_filter; }

    // The filter as Qt's file dialog takes it: one entry per pair, "description (patterns)",
    // shown as the description alone (QFileDialog::HideNameFilterDetails). Qt's own dialog
    // matches the patterns in any letter case, as Windows does.
    QStringList nameFilters() const;

    // The full path chosen last in this run; empty until a file has been chosen.
    void setFileName(const QString &path) { m_fileName = path; }
    const QString &fileName() const { return m_fileName; }

    // Shows a save dialog owned by `owner` and modal to it alone. Returns false when it is
    // cancelled, and then the file name stays as it was.
    bool showSave(QWidget *owner);

    // Replaces the dialog, so that tests decide without a modal loop.
    void setChooser(Chooser chooser) { m_chooser = std::move(chooser); }

    // An option the dialog shows as a check box below the file type (named `objectName` in
    // Qt's dialog). It opens as isChecked() says, and what the user leaves it at is kept only
    // when a file is chosen.
    void setCheck(const QString &label, const QString &objectName);
    void setChecked(bool on) { m_checked = on; }
    bool isChecked() const { return m_checked; }

    // Qt's save dialog with these settings: the filters, the last path, no default suffix, no
    // question before a file is replaced, Qt's own dialog rather than the desktop's, and the
    // check box.
    void configureSaveDialog(QFileDialog &dialog);

private:
    // Each pair of the filter: its description and its patterns.
    QList<std::pair<QString, QStringList>> fileTypes() const;
    std::optional<QString> runSaveDialog(QWidget *owner);

    QString m_filter;
    QString m_fileName;
    Chooser m_chooser;
    QString m_checkLabel; // empty: no check box
    QString m_checkName;
    bool m_checked = false;
    bool m_checkShown = false; // the check as the dialog on screen shows it
};

} // namespace corvane
