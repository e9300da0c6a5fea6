// Colours of drawings: components from 0 to 1, alpha 1 opaque.
#pragma once

#include <optional>
#include <string_view>

namespace ovrin::render {

struct Color {
    double r = 0, g = 0, b = 0, a = 1;

    bool Opaco() const noexcept { return a >= 1; }
    bool Gris() const noexcept { return r == g && g == b; }
    bool operator==(const Color&) const = default;
};

inline constexpr Color kNegro{0, 0, 0, 1};
inline constexpr Color kBlanco{1, 1, 1, 1};

// "#RRGGBB" or "#RRGGBBAA" (the "#" may be left out), hexadecimal digits of
// either case; nullopt for anything else.
std::optional<Color> LeerColor(std::string_view texto) noexcept;

}  // namespace ovrin::render
