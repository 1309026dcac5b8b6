/*
 * Turns coin amounts into short text and reads the pointer in screen or world space. FormatNumber
 * picks a unit by size, scales the amount to whole tenths or hundredths in integer arithmetic, and
 * only then makes text, so no floating-point error or locale enters.
 */
#include "game/Scripts/Utility/Statics.h"

#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"

namespace {
// The integer `value / divisor` rounded to the nearest, halves away from zero (value is not negative here).
std::int64_t RoundedQuotient(std::int64_t value, std::int64_t divisor) {
    const std::int64_t q = value / divisor;
    const std::int64_t r = value % divisor;
    // Equivalent to 2 * r >= divisor, but without a doubling that could overflow.
    return r >= divisor - r ? q + 1 : q;
}

// `units` hundredths or tenths (decimals 2 or 1) as "0.##" / "0.#": trailing zeros and a bare point dropped.
std::string Decimal(std::int64_t units, int decimals) {
    const std::int64_t scale = decimals == 2 ? 100 : 10;
    std::string text = std::to_string(units / scale);
    std::int64_t fraction = units % scale;
    if (fraction == 0) return text;
    std::string digits = std::to_string(fraction);
    // Restores the zeros that to_string loses: 1005 hundredths leave a fraction of 5, padded to
    // "05", giving "10.05" rather than "10.5".
    digits.insert(0, static_cast<std::size_t>(decimals) - digits.size(), '0');
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    return text + "." + digits;
}

std::string Grouped(std::int64_t num) {
    const bool negative = num < 0;
    // Negating in unsigned arithmetic keeps the smallest 64-bit value valid, whose positive
    // counterpart does not fit in a signed one.
    std::uint64_t magnitude = negative ? 0ull - static_cast<std::uint64_t>(num) : static_cast<std::uint64_t>(num);
    std::string digits = std::to_string(magnitude);
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A comma goes in wherever a multiple of three digits remains: for 1234, before the 2.
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}
}  // namespace

std::string Statics::FormatNumber(std::int64_t num) {
    // Checked from the largest unit down, so order matters. 12,345 becomes 1235 hundredths,
    // "12.35k"; 123,456 becomes 1235 tenths, "123.5k". Negative amounts fail each test and are
    // written in full with commas.
    if (num >= 100'000'000) return Decimal(RoundedQuotient(num, 100'000), 1) + "M";
    if (num >= 1'000'000) return Decimal(RoundedQuotient(num, 10'000), 2) + "M";
    if (num >= 100'000) return Decimal(RoundedQuotient(num, 100), 1) + "k";
    if (num >= 10'000) return Decimal(RoundedQuotient(num, 10), 2) + "k";
    return Grouped(num);
}

engine::Vector3 Statics::GetMousePos() {
    // Phones have no mouse; everything else plays with one.
    const engine::PlatformKind kind = engine::Platform::kind();
    const bool mousePresent = kind != engine::PlatformKind::Android && kind != engine::PlatformKind::IOS;
    if (mousePresent) return engine::Vector3(engine::Mouse::position());
    if (engine::Touchscreen::available()) return engine::Vector3(engine::Touchscreen::primaryTouch().position);
    return {};
}

engine::Vector3 Statics::GetMouseWorldPos(const engine::Vector3& mouseOffset) {
    // Needs a main camera in the scene, since the result of main() is used directly.
    const engine::Vector3 world = engine::Camera::main()->ScreenToWorldPoint(GetMousePos());
    return {world.x + mouseOffset.x, world.y + mouseOffset.y, mouseOffset.z};
}
