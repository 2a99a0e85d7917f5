#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class QWidget;

namespace corvane {

// Windows' own save dialog, the one Explorer's programs show, asked for a file name.
struct NativeSaveRequest {
    QWidget *owner = nullptr;                         // blocked while the dialog is open
    QString initialPath;                              // the folder and name it opens with
    QList<std::pair<QString, QStringList>> fileTypes; // description, patterns
    QString checkLabel;                               // a check box below them, if not empty
    bool checked = false;                             // its state, in and out
};

enum class NativeSaveOutcome { Chosen, Cancelled, Unavailable };

// Shows the dialog and waits for it. On Chosen, `path` is the chosen file's full path, with
// '/' as Qt writes it, and request.checked what the user left the check box at.
NativeSaveOutcome showNativeSaveDialog(NativeSaveRequest &request, QString &path);

} // namespace corvane
