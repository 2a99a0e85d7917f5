#pragma once

#include <QLabel>
#include <QPixmap>

namespace corvane {

// A label that shows its pixmap as pixel art: on a scaled screen each pixel becomes an exact
// block of whole device pixels (as large as fits in its place: 2 x 2 at a ratio of 2, one at
// 1.5), never a smoothed blend. At a ratio of 1 it draws as any label does.
class PixelPicture : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_enlarged; // the pixmap enlarged by m_factor, for m_source
    qint64 m_source = 0;
    int m_factor = 0;
};

} // namespace corvane
