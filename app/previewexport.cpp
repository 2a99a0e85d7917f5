/*
 * Offers a label's picture to the clipboard, to a PNG file and to drag and drop. The constructor
 * installs an event filter on the label, and the filter turns its context menu, key and mouse
 * events into either the menu or a drag. The menu's two actions lead to copying and saving, while
 * a drag packs the image through dragData(). These routes read the same PictureBox, held by
 * reference, so it must outlive this object, which the label owns as its parent.
 */
#include "previewexport.h"

#include "editormessages.h"
#include "imagefile.h"
#include "picturebox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QTemporaryDir>
#include <QUrl>

namespace corvane {

namespace {
// The name a drop target sees. It is the same for each drag, so a later drag replaces the earlier
// file.
const QString kDragFileName = QStringLiteral("button.png");
} // namespace

PreviewExport::PreviewExport(QLabel *preview, const PictureBox &picture, MessageSink showMessage)
    : QObject(preview), m_preview(preview), m_picture(picture),
      m_showMessage(std::move(showMessage)), m_menu(new QMenu(preview)),
      m_copy(m_menu->addAction(tr("画像をコピー"))), m_save(m_menu->addAction(tr("PNG で保存…")))
{
    m_menu->setObjectName(QStringLiteral("previewMenu"));
    m_copy->setObjectName(QStringLiteral("copyImage"));
    m_save->setObjectName(QStringLiteral("savePng"));
    connect(m_copy, &QAction::triggered, this, &PreviewExport::copyImage);
    connect(m_save, &QAction::triggered, this, &PreviewExport::savePng);
    m_dialog.setCheck(tr("角を透明にする"), QStringLiteral("transparentCorners"));

    // Reached with Tab, so that the keyboard opens its menu; a click leaves the focus alone.
    m_preview->setFocusPolicy(Qt::TabFocus);
    m_preview->installEventFilter(this);
}

// Defined here, where QTemporaryDir is a complete type: the header only declares it, and the
// unique_ptr needs the full type to delete the folder.
PreviewExport::~PreviewExport() = default;

void PreviewExport::copyImage()
{
    QApplication::clipboard()->setImage(m_picture.image());
}

void PreviewExport::savePng()
{
    m_dialog.setFilter(tr("PNG 画像 (*.PNG)|*.png|"));
    if (!m_dialog.showSave(m_preview->window()))
        return;
    // Read only after showSave() returns true, since a confirmed dialog is what updates the stored
    // check.
    const bool transparent = m_dialog.isChecked();
    // The ink comes from the same drawing as the image: both change only when it is composed.
    const QImage image = transparent ? withTransparentCorners(m_picture.image(), m_picture.ink())
                                     : m_picture.image();
    const QString path = m_dialog.fileName();
    if (const auto failure = replaceImageFile(path, image, ImageFormat::Png))
        m_showMessage(saveFailureMessage(path, *failure));
}

// The caller owns the result; startDrag() hands it to its QDrag.
QMimeData *PreviewExport::dragData()
{
    auto *data = new QMimeData;
    const QImage &image = m_picture.image();
    data->setImageData(image);
    // Created by the first drag and kept as a member, so the file is still there for a target that
    // reads it after the drop.
    if (!m_dragFolder)
        m_dragFolder = std::make_unique<QTemporaryDir>();
    // Without a file the image data alone still goes; a message box in a drag would be worse.
    const QString path = m_dragFolder->filePath(kDragFileName);
    if (m_dragFolder->isValid() && !replaceImageFile(path, image, ImageFormat::Png))
        data->setUrls({QUrl::fromLocalFile(path)});
    return data;
}

void PreviewExport::popUpOverPreview()
{
    m_menu->popup(m_preview->mapToGlobal(m_preview->rect().center()));
}

void PreviewExport::startDrag()
{
    auto *drag = new QDrag(m_preview);
    drag->setMimeData(dragData());
    drag->setPixmap(QPixmap::fromImage(m_picture.image()));
    drag->setHotSpot(m_pressedAt);
    drag->exec(Qt::CopyAction);
}

// Returning true keeps the event from the label; false lets the label handle it as well.
bool PreviewExport::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_preview)
        return false;
    switch (event->type()) {
    case QEvent::ContextMenu: {
        auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        if (menuEvent->reason() == QContextMenuEvent::Mouse)
            m_menu->popup(menuEvent->globalPos());
        else
            popUpOverPreview();
        return true;
    }
    case QEvent::KeyPress: {
        // Shift+F10 is the other menu key, which the platform does not turn into a menu event.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Menu ||
            (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
            popUpOverPreview();
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A press of another button clears the flag, even with the left one still held.
        m_pressed = mouse->button() == Qt::LeftButton;
        m_pressedAt = mouse->position().toPoint();
        return false;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // With a start distance of 10, a move by (6, 4) starts the drag and one by (6, 3) does
        // not.
        if (m_pressed && (mouse->buttons() & Qt::LeftButton) &&
            (mouse->position().toPoint() - m_pressedAt).manhattanLength() >=
                QApplication::startDragDistance()) {
            // Cleared before the drag, because exec() blocks until the drop and the release may
            // never arrive here; a flag left set could start a second drag.
            m_pressed = false;
            startDrag();
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease:
        m_pressed = false;
        return false;
    default:
        return false;
    }
}

} // namespace corvane
