#pragma once

#include "hostplatform.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QMessageBox;
class QPushButton;

namespace corvane {

// The About box: the main window's title, the program's version, a description and the
// author's lines, and a button that starts the system information tool. It has no owner and
// no taskbar button; closing it in any way destroys it, so the next showing loads it afresh.
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    // Starts the system information tool, or shows the message through the dialog's box;
    // called on each click.
    using SystemInformationLauncher = std::function<void(const MessageBoxCallback &)>;

    // The main window is only read, for its title, while the dialog loads.
    explicit AboutDialog(const QWidget &mainWindow, SystemInformationLauncher launcher = {});

    // The menu item's action: loads and shows the program's one dialog held in `dialog`, or
    // brings the open one to the front unchanged.
    static AboutDialog *showOrRaise(QPointer<AboutDialog> &dialog, const QWidget &mainWindow,
                                    SystemInformationLauncher launcher = {});

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

    // Shows the launcher's message box and returns when the user has closed it; tests
    // override this to read the box instead of blocking.
    virtual void execMessageBox(QMessageBox &box);

private:
    // The launcher's failure message box, set up but not yet shown.
    static std::unique_ptr<QMessageBox> makeMessageBox(const QString &text, QWidget *parent);

    void createControls();
    void keepBlackCaptionsReadable();
    // Each label's caption in the desktop's font, or a smaller one where it would be cut.
    void fitCaptions();
    void loadCaptions(const QWidget &mainWindow);
    void showSystemInformation();

    SystemInformationLauncher m_launcher;
    QLabel *m_icon = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_systemInfoButton = nullptr;
    QLabel *m_descriptionLabel = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_versionLabel = nullptr;
    QLabel *m_disclaimerLabel = nullptr;
};

} // namespace corvane
