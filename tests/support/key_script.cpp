/*
 * Turns a written key script into presses on a MemoryConsole: TypeScript walks the text from left
 * to right and hands what stands between the brackets to NamedKey, which gives back the key.
 */
#include "tests/support/key_script.h"

#include <stdexcept>
#include <string>

namespace {

ConsoleKey NamedKey(std::string_view name) {
    if (name == "H") return Extended(kKeyHome);
    if (name == "E") return Extended(kKeyEnd);
    if (name == "L") return Extended(kKeyLeft);
    if (name == "R") return Extended(kKeyRight);
    if (name == "I") return Extended(kKeyInsert);
    if (name == "D") return Extended(kKeyDelete);
    if (name == "B") return Ordinary(kKeyBackspace);
    if (name.substr(0, 2) == "U:")
        return Character(static_cast<std::uint32_t>(std::stoul(std::string(name.substr(2)), nullptr, 16)));
    if (name.substr(0, 2) == "X:") return Extended(static_cast<std::uint8_t>(std::stoi(std::string(name.substr(2)))));
    // What is left must begin with a decimal number: <26> gives ordinary code 26, while std::stoi
    // throws on <Q>.
    return Ordinary(static_cast<std::uint8_t>(std::stoi(std::string(name))));
}

}  // namespace

void TypeScript(MemoryConsole& console, std::string_view script) {
    for (std::size_t i = 0; i < script.size(); ++i) {
        // Tested before the general case, which would pass P to NamedKey and end in a throw from
        // std::stoi.
        if (script.substr(i, 3) == "<P>") {
            console.Pause();
            i += 2;
        } else if (script[i] == '<' && i + 1 < script.size() && script[i + 1] != '<') {
            const std::size_t close = script.find('>', i);
            if (close == std::string_view::npos) throw std::invalid_argument("unclosed key name");
            console.Press(NamedKey(script.substr(i + 1, close - i - 1)));
            // Leaves i on the '>', which the loop's own step then passes.
            i = close;
        } else if (script[i] == '<') {
            console.Press(Ordinary('<'));
            ++i;  // "<<" is a literal '<'
        } else {
            console.Press(Ordinary(static_cast<std::uint8_t>(script[i])));
        }
    }
}
