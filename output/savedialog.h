#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QFileDialog;
class QWidget;

namespace corvane {

// The file dialog component the main window owns: a Windows-style filter text in, a save
// dialog shown from the path chosen last, that path kept for the rest of the run.
class SaveDialog {
public:
    // Asks for a file name: the owner window, the initial path, the dialog's name filters.
    // Returns the chosen path, or nothing when the user cancels.
    using Chooser = std::function<std::optional<QString>(QWidget *owner, const QString &initialPath,
                                                         const QStringList &nameFilters)>;

    // Also keeps Qt's file dialog from storing or reading settings of its own: nothing of a
    // run outlasts it but the file the user saves.
    SaveDialog();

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

    // Replaces Qt's dialog, so that tests decide without a modal loop.
    void setChooser(Chooser chooser) { m_chooser = std::move(chooser); }

    // The save dialog's settings: the filters, the last path, no default suffix, no question
    // before a file is replaced, and Qt's own dialog rather than the desktop's.
    void configureSaveDialog(QFileDialog &dialog) const;

    // Lets another use of the dialog add controls of its own, an option box for example; it
    // runs last in configureSaveDialog, each time Qt's dialog is shown.
    using Extension = std::function<void(QFileDialog &dialog)>;
    void setExtension(Extension extension) { m_extension = std::move(extension); }

private:
    std::optional<QString> runSaveDialog(QWidget *owner) const;

    QString m_filter;
    QString m_fileName;
    Chooser m_chooser;
    Extension m_extension;
};

} // namespace corvane
