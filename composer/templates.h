#pragma once

#include <QImage>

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
    const char *name;
};

// Fill colour of each template, indexed like the option buttons.
inline constexpr std::array<TemplateColour, kTemplateCount> kTemplateColours{{
    {148, 99, 148, "dusky purple"},
    {206, 156, 206, "light lilac"},
    {255, 156, 0, "orange"},
    {247, 189, 90, "light amber"},
    {255, 255, 156, "pale yellow"},
    {255, 255, 255, "white"},
    {206, 99, 99, "dull red"},
    {255, 156, 99, "salmon"},
    {100, 109, 204, "medium blue"},
    {156, 156, 255, "light periwinkle"},
    {198, 181, 239, "pale lavender"},
    {255, 0, 0, "pure red"},
}};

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
