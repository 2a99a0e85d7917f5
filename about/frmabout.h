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
class frmAbout : public QDialog {
    Q_OBJECT

public:
    // Builds the launcher's platform around the dialog's message box; called on each click.
    using PlatformFactory = std::function<std::unique_ptr<HostPlatform>(MessageBoxCallback)>;

    // The main window is only read, for its title, while the dialog loads.
    explicit frmAbout(const QWidget &form1, PlatformFactory platformFactory = {});

    // The menu item's action: loads and shows the program's one dialog held in `dialog`, or
    // brings the open one to the front unchanged.
    static frmAbout *showAbout(QPointer<frmAbout> &dialog, const QWidget &form1,
                               PlatformFactory platformFactory = {});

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
    void Form_Load(const QWidget &form1);
    void cmdOK_Click();
    void cmdSysInfo_Click();

    PlatformFactory m_platformFactory;
    QLabel *picIcon = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdSysInfo = nullptr;
    QLabel *lblDescription = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblDisclaimer = nullptr;
};

} // namespace corvane
