#pragma once

#include "templates.h"

#include <QKeySequence>
#include <QString>

#include <array>

class QPushButton;
class QWidget;

namespace corvane {

// The keys of the five command buttons (更新, 出力, 終了, デフォルト, 印刷): F5, the platform's
// keys for saving and printing, Ctrl+Shift+D, and the platform's key for quitting, which is
// Ctrl+Q where the platform has none (Windows). None is a key the text box takes, so each
// works while the user types.
std::array<QKeySequence, 5> commandKeys();

// Gives the five command buttons their keys, and each a tooltip naming its key after its caption.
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
