#include "multilinebutton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace corvane {

namespace {

// Room between the button's edge and its caption, as little as the bevel allows.
constexpr int kCaptionMargin = 2;

} // namespace

MultiLineButton::MultiLineButton(const QString &caption, QWidget *parent)
    : QPushButton(caption, parent)
{
}

void MultiLineButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;

    // The style draws the bevel and the focus frame; the caption is drawn here, wrapped.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    QRect captionRect =
        option.rect.adjusted(kCaptionMargin, kCaptionMargin, -kCaptionMargin, -kCaptionMargin);
    if (isDown() || isChecked()) {
        captionRect.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                              style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    }
    int flags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this))
        flags |= Qt::TextHideMnemonic;
    painter.drawItemText(captionRect, flags, option.palette, isEnabled(), caption,
                         QPalette::ButtonText);
}

} // namespace corvane
