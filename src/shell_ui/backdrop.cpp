/*
 * Picks the fill colour for windows whose transparency cannot be shown.
 */
#include "shell_ui/backdrop.h"

std::optional<QColor> solidBackdrop(bool composites, bool whiteText)
{
    if (composites)
        return std::nullopt;
    return whiteText ? QColor(0x2D, 0x2D, 0x2D) : QColor(0xF0, 0xF0, 0xF0);
}
