#pragma once

#include <QImage>

#include <algorithm>
#include <array>
#include <cstdint>

namespace corvane {

inline constexpr int kButtonWidth = 69;
inline constexpr int kButtonHeight = 23;
inline constexpr int kTemplateCount = 12;

// Every picture the program draws on is 96 dpi, whatever the screen.
inline constexpr int kDotsPerMetre = 3780;

struct TemplateColour {
    std::uint8_t red, green, blue;
    const char *name;         // in English, as the renderer and the service list it
    const char *japaneseName; // UTF-8, as the editor and its page name it to screen readers
};

// The context in which the editor translates the Japanese names.
inline constexpr char kTemplateNameContext[] = "corvane::Templates";

// Fill colour of each template and its names, indexed like the option buttons.
inline constexpr std::array<TemplateColour, kTemplateCount> kTemplateColours{{
    {148, 99, 148, "dusky purple", QT_TRANSLATE_NOOP("corvane::Templates", "くすんだ紫")},
    {206, 156, 206, "light lilac", QT_TRANSLATE_NOOP("corvane::Templates", "薄い藤色")},
    {255, 156, 0, "orange", QT_TRANSLATE_NOOP("corvane::Templates", "オレンジ")},
    {247, 189, 90, "light amber", QT_TRANSLATE_NOOP("corvane::Templates", "明るい琥珀色")},
    {255, 255, 156, "pale yellow", QT_TRANSLATE_NOOP("corvane::Templates", "淡い黄色")},
    {255, 255, 255, "white", QT_TRANSLATE_NOOP("corvane::Templates", "白")},
    {206, 99, 99, "dull red", QT_TRANSLATE_NOOP("corvane::Templates", "くすんだ赤")},
    {255, 156, 99, "salmon", QT_TRANSLATE_NOOP("corvane::Templates", "サーモン")},
    {100, 109, 204, "medium blue", QT_TRANSLATE_NOOP("corvane::Templates", "中間の青")},
    {156, 156, 255, "light periwinkle", QT_TRANSLATE_NOOP("corvane::Templates", "明るい青紫")},
    {198, 181, 239, "pale lavender", QT_TRANSLATE_NOOP("corvane::Templates", "淡いラベンダー")},
    {255, 0, 0, "pure red", QT_TRANSLATE_NOOP("corvane::Templates", "真っ赤")},
}};
// A template added to the count without a row of its own would have no names.
static_assert(std::ranges::all_of(kTemplateColours,
                                  [](const TemplateColour &c) {
                                      return c.name && *c.name && c.japaneseName && *c.japaneseName;
                                  }),
              "every template needs its colour and both its names");

// Black pixels at each end of row y: the rounded corners' profile, mirrored top and bottom.
int cornerDepth(int y);

// The templates' shape in any colour: `colour` on the bar, black on the 68 corner pixels
// (24-bit RGB, 96 dpi).
QImage makeBar(QRgb colour);

// Template `index` drawn from its colour and the corner profile.
QImage makeTemplate(int index);

// The twelve templates, drawn once and shared; nothing may draw on them.
const std::array<QImage, kTemplateCount> &templatePictures();

} // namespace corvane
