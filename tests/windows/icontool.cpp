// The test's reader of a program file's icon as Windows reads it: for each size asked, the
// image that Windows picks from group 1 for that size, decoded by Windows, against the map it
// is drawn from, each map pixel blown up to a square block. Prints one line per size; ends
// with status 1 when an image is not the one expected or differs from its map.
// Usage: icontool PROGRAM.exe (SIZE ID MAP.txt)...
#include "iconmap.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string readText(const wchar_t *path)
{
    std::string text;
    if (FILE *file = _wfopen(path, L"rb")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, n);
        std::fclose(file);
    }
    return text;
}

// Why the image Windows made of resource `id` is not `map` (of `side` pixels) blown up to
// `size`, or nothing.
std::string compare(HMODULE module, int id, int size, const std::vector<int> &map, int side)
{
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3));
    if (!resource)
        return "no image " + std::to_string(id);
    auto *bits = static_cast<PBYTE>(LockResource(LoadResource(module, resource)));
    HICON icon = CreateIconFromResourceEx(bits, SizeofResource(module, resource), TRUE, 0x00030000,
                                          0, 0, LR_DEFAULTCOLOR);
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info) || !info.hbmColor)
        return "Windows does not read image " + std::to_string(id);
    BITMAP bitmap{};
    GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    std::string problem;
    if (bitmap.bmWidth != size || bitmap.bmHeight != size) {
        problem = "image " + std::to_string(id) + " is " + std::to_string(bitmap.bmWidth) + " x " +
                  std::to_string(bitmap.bmHeight);
    } else {
        BITMAPINFO format{};
        format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        format.bmiHeader.biWidth = size;
        format.bmiHeader.biHeight = -size; // top row first
        format.bmiHeader.biPlanes = 1;
        format.bmiHeader.biBitCount = 32;
        format.bmiHeader.biCompression = BI_RGB;
        std::vector<DWORD> colour(std::size_t(size * size)), mask(colour.size());
        HDC dc = CreateCompatibleDC(nullptr);
        GetDIBits(dc, info.hbmColor, 0, size, colour.data(), &format, DIB_RGB_COLORS);
        GetDIBits(dc, info.hbmMask, 0, size, mask.data(), &format, DIB_RGB_COLORS);
        DeleteDC(dc);
        // The map blown up by a whole factor, centred on a transparent frame.
        const int factor = size / side;
        const int margin = (size - factor * side) / 2;
        for (int y = 0; y < size && problem.empty(); ++y) {
            for (int x = 0; x < size && problem.empty(); ++x) {
                const int u = x - margin, v = y - margin;
                const bool inside = u >= 0 && v >= 0 && u < factor * side && v < factor * side;
                const int entry = inside ? map[std::size_t(v / factor * side + u / factor)]
                                         : corvane::icon::kTransparent;
                const std::size_t at = std::size_t(y * size + x);
                const bool transparent = (mask[at] & 0xffffff) != 0;
                bool right = transparent == (entry == corvane::icon::kTransparent);
                if (right && !transparent) {
                    const corvane::icon::Rgb &c = corvane::icon::kPalette[entry];
                    right = (colour[at] & 0xffffff) == DWORD(c.red << 16 | c.green << 8 | c.blue);
                }
                if (!right)
                    problem = "image " + std::to_string(id) + " differs from its map at " +
                              std::to_string(x) + ", " + std::to_string(y);
            }
        }
    }
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
    return problem;
}

} // namespace

int wmain(int argc, wchar_t *argv[])
{
    if (argc < 5 || (argc - 2) % 3 != 0) {
        std::fprintf(stderr, "usage: icontool PROGRAM.exe (SIZE ID MAP.txt)...\n");
        return 2;
    }
    HMODULE module = LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HRSRC group =
        module ? FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)) : nullptr;
    if (!group) {
        std::fprintf(stderr, "no icon group 1\n");
        return 1;
    }
    auto *directory = static_cast<PBYTE>(LockResource(LoadResource(module, group)));
    int status = 0;
    for (int i = 2; i + 2 < argc; i += 3) {
        const int size = _wtoi(argv[i]);
        const int expected = _wtoi(argv[i + 1]);
        const std::string text = readText(argv[i + 2]);
        // The map's side: the length of its first row that is not a comment.
        std::size_t first = 0;
        while (first < text.size() && text[first] == '#') {
            const std::size_t end = text.find('\n', first);
            first = end == std::string::npos ? text.size() : end + 1;
        }
        const std::size_t rowEnd = text.find_first_of("\r\n", first);
        const int side = rowEnd == std::string::npos ? 0 : int(rowEnd - first);
        std::vector<int> map;
        std::string problem;
        if (side <= 0)
            problem = "cannot read the map";
        else if (!corvane::icon::parseIconMapOfSize(text, side, map, problem))
            problem = "the map: " + problem;
        const int id = LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
        if (problem.empty() && id != expected)
            problem =
                "Windows picks image " + std::to_string(id) + ", not " + std::to_string(expected);
        if (problem.empty())
            problem = compare(module, id, size, map, side);
        std::printf("%d: %s\n", size, problem.empty() ? "as its map" : problem.c_str());
        status |= !problem.empty();
    }
    return status;
}
