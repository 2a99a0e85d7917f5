#pragma once

#include "savedialog.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QMimeData;
class QTemporaryDir;

namespace corvane {

class PictureBox;

// Gets the preview's picture out without the export dialog: a context menu (right click, the
// Menu key, Shift+F10) that copies it or saves it as PNG, and dragging it out. Every way
// gives the image as last composed, never the choices made since.
class PreviewExport : public QObject {
    Q_OBJECT
public:
    using MessageSink = std::function<void(const QString &text)>;

    // Attaches to `preview`, which shows `picture`; a failed save is told through `showMessage`.
    PreviewExport(QLabel *preview, const PictureBox &picture, MessageSink showMessage);
    ~PreviewExport() override;

    QMenu *menu() const { return m_menu; }
    QAction *copyAction() const { return m_copy; }
    QAction *saveAction() const { return m_save; }

    // The PNG save dialog: a file name of its own, apart from the bitmap export's.
    SaveDialog &saveDialog() { return m_dialog; }

    // The dialog's 「角を透明にする」 check, kept for the run; changed only by a save the user
    // confirms.
    bool transparentCorners() const { return m_dialog.isChecked(); }
    void setTransparentCorners(bool on) { m_dialog.setChecked(on); }

    // What a drag carries: the image, and a PNG file of it for file managers and browsers.
    QMimeData *dragData();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void copyImage();
    void savePng();
    void popUpOverPreview();
    void startDrag();

    QLabel *m_preview;
    const PictureBox &m_picture;
    MessageSink m_showMessage;
    QMenu *m_menu;
    QAction *m_copy;
    QAction *m_save;
    SaveDialog m_dialog;
    QPoint m_pressedAt;
    bool m_pressed = false;
    std::unique_ptr<QTemporaryDir> m_dragFolder;
};

} // namespace corvane
