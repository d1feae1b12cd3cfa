#pragma once

#include <QColor>

#include <optional>

// The solid background that the clock widget and the side panel stand on where the screen
// does not composite (their transparent parts would show black): dark under white text, light
// under near-black text, so the text stays readable. None where the screen composites.
std::optional<QColor> solidBackdrop(bool composites, bool whiteText);
