#pragma once

#include "commondialog.h"
#include "picturebox.h"
#include "templates.h"

#include <QMainWindow>

#include <array>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace corvane {

class PreviewExport;

// The editor's one main window: the template chooser, the text box, the preview and the five
// command buttons, each control named as in the designer's form so that tests find it.
class Form1 : public QMainWindow {
    Q_OBJECT
public:
    explicit Form1(QWidget *parent = nullptr);
    ~Form1() override;

    // Picture1's Image: the button image as last composed.
    const QImage &buttonImage() const { return m_picture1Image.image(); }

    CommonDialog &commonDialog1() { return CommonDialog1; }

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

    void Form_Load();
    void Koushin();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void ver_Click();

    QGroupBox *Frame1 = nullptr;
    QGroupBox *Frame2 = nullptr;
    QGroupBox *Frame6 = nullptr;
    std::array<QRadioButton *, kTemplateCount> Option1{};
    std::array<QLabel *, kTemplateCount> Picture2{};
    QLineEdit *Text1 = nullptr;
    QLabel *Picture1 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    QPushButton *Command3 = nullptr;
    QPushButton *Command4 = nullptr;
    QPushButton *Command5 = nullptr;
    QAction *ver = nullptr;

    PictureBox m_picture1Image; // what Picture1 shows; only Koushin draws on it
    CommonDialog CommonDialog1;
    PreviewExport *m_previewExport = nullptr; // owned by Picture1
};

} // namespace corvane
