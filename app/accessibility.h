#pragma once

#include "templates.h"

#include <QKeyCombination>
#include <QString>

#include <array>

class QPushButton;
class QWidget;

namespace corvane {

// The keys of Command1 to Command5 (更新, 出力, 終了, デフォルト, 印刷). None is a key the text box
// takes, so each works while the user types.
inline constexpr std::array<QKeyCombination, 5> kCommandKeys{
    Qt::Key_F5,           Qt::CTRL | Qt::Key_S,
    Qt::CTRL | Qt::Key_Q, Qt::CTRL | Qt::SHIFT | Qt::Key_D,
    Qt::CTRL | Qt::Key_P,
};

// Gives Command1 to Command5 their keys, and each a tooltip naming its key after its caption.
void addCommandShortcuts(const std::array<QPushButton *, 5> &commands);

// A template's name for screen readers: its colour in Japanese words.
QString templateAccessibleName(int index);

// Shows screen readers `frame` without the children marked by markAsDecoration(): pictures
// that only show again what a control beside them names.
void hideDecorationsFromScreenReaders(QWidget *frame);
void markAsDecoration(QWidget *widget);

// The preview's name for screen readers: the template and the text it was composed from,
// the last selected template counting, as in composing.
QString previewAccessibleName(const std::array<bool, kTemplateCount> &selected,
                              const QString &text);

} // namespace corvane
