#pragma once

#include "picturebox.h"
#include "savedialog.h"
#include "templates.h"

#include <QMainWindow>
#include <QPointer>

#include <array>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace corvane {

class AboutDialog;
class PreviewExport;

// The editor's one main window: the template chooser, the text box, the preview and the five
// command buttons, each control with an object name that tests find it by.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The button image as last composed, which the preview shows.
    const QImage &buttonImage() const { return m_buttonImage.image(); }

    SaveDialog &saveDialog() { return m_saveDialog; }

    // The preview's copy, PNG save and drag.
    PreviewExport &previewExport() { return *m_previewExport; }

protected:
    // Ends the program at once, every window with it. Tests override it to observe the exit.
    virtual void requestExit();
    // The one message of a failed action, in a box titled with the application's name.
    virtual void showMessage(const QString &text);

private:
    void createControls();
    void setTabOrder();

    // Draws the chosen template and text into the button image and shows it.
    void composePreview();
    // The actions of 更新, 出力, 終了, デフォルト and 印刷, and of the menu item バージョン.
    void refreshPreview();
    void saveBitmap();
    void quit();
    void restoreDefaultText();
    void printButtonImage();
    void showAbout();

    QGroupBox *m_templateGroup = nullptr;
    QGroupBox *m_textGroup = nullptr;
    QGroupBox *m_previewGroup = nullptr;
    std::array<QRadioButton *, kTemplateCount> m_templateButtons{};
    std::array<QLabel *, kTemplateCount> m_templatePictures{};
    QLineEdit *m_textEdit = nullptr;
    QLabel *m_preview = nullptr;
    QPushButton *m_refreshButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_quitButton = nullptr;
    QPushButton *m_defaultTextButton = nullptr;
    QPushButton *m_printButton = nullptr;
    QAction *m_aboutAction = nullptr;

    PictureBox m_buttonImage; // what m_preview shows; only composePreview draws on it
    SaveDialog m_saveDialog;
    PreviewExport *m_previewExport = nullptr; // owned by m_preview
    // The program's one About dialog: it has no owner, so that it outlives a closed main
    // window; loaded on first use and again after every close, which deletes it.
    QPointer<AboutDialog> m_aboutDialog;
};

} // namespace corvane
