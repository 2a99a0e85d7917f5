#include "multilinebutton.h"

#include "captionfit.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace corvane {

namespace {

// Room between the button's edge and its caption, as little as the bevel allows.
constexpr int kCaptionMargin = 2;
constexpr int kCaptionFlags = Qt::AlignCenter | Qt::TextWordWrap;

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
    int flags = kCaptionFlags | Qt::TextShowMnemonic;
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this))
        flags |= Qt::TextHideMnemonic;
    painter.setFont(captionFont());
    painter.drawItemText(captionRect, flags, option.palette, isEnabled(), caption,
                         QPalette::ButtonText);
}

QFont MultiLineButton::captionFont() const
{
    // Fitted with the shortcut's underline shown, so that it fits either way; the same button
    // at the same font and size needs no second look.
    const QSize size =
        rect().adjusted(kCaptionMargin, kCaptionMargin, -kCaptionMargin, -kCaptionMargin).size();
    if (m_fitted.font != font() || m_fitted.size != size || m_fitted.text != text())
        m_fitted = {font(), size, text(),
                    fittedCaptionFont(font(), size, kCaptionFlags | Qt::TextShowMnemonic, text())};
    return m_fitted.result;
}

} // namespace corvane
