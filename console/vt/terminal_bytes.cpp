/*
 * Appends capability strings and raw bytes to fixed-size buffers, leaving out the padding delays
 * that capabilities may hold. Measuring and appending share CopyCapability, so a length used to
 * compare costs counts the same bytes that would be sent. What exceeds the room is dropped without
 * a report to the caller.
 */
#include "console/vt/terminal_bytes.h"

#include <cstring>

namespace {

// Length of the padding delay that starts at `text`, or 0 if none does.
std::size_t PaddingLength(const char* text) {
    if (text[0] != '$' || text[1] != '<') return 0;
    std::size_t at = 2;
    bool digits = false;
    while ((text[at] >= '0' && text[at] <= '9') || text[at] == '.') {
        digits = digits || text[at] != '.';
        ++at;
    }
    while (text[at] == '*' || text[at] == '/') ++at;
    return digits && text[at] == '>' ? at + 1 : 0;
}

// Copies what `capability` sends into `destination` (at most `room` bytes); returns how many
// bytes it sends, copied or not.
std::size_t CopyCapability(const char* capability, char* destination, std::size_t room) {
    std::size_t sent = 0;
    for (const char* at = capability; *at != '\0';) {
        const std::size_t padding = PaddingLength(at);
        if (padding > 0) {
            at += padding;
            continue;
        }
        // With room 0 nothing is stored, which lets CapabilityLength pass a null destination.
        if (sent < room) destination[sent] = *at;
        ++sent;
        ++at;
    }
    return sent;
}

}  // namespace

int CapabilityLength(const char* capability) { return static_cast<int>(CopyCapability(capability, nullptr, 0)); }

void AppendCapability(ControlText& text, const char* capability) {
    const std::size_t room = sizeof text.bytes - static_cast<std::size_t>(text.length);
    const std::size_t sent = CopyCapability(capability, text.bytes + text.length, room);
    // sent counts bytes that did not fit too, so adding it unclamped would push length past the
    // array.
    text.length += static_cast<int>(sent < room ? sent : room);
}

void AppendCapability(OutputBuffer& out, const char* capability) {
    const std::size_t room = sizeof out.bytes - out.length;
    const std::size_t sent = CopyCapability(capability, out.bytes + out.length, room);
    out.length += sent < room ? sent : room;
}

void AppendBytes(ControlText& text, const char* bytes, int count) {
    const int room = static_cast<int>(sizeof text.bytes) - text.length;
    const int copied = count < room ? count : room;
    std::memcpy(text.bytes + text.length, bytes, static_cast<std::size_t>(copied));
    text.length += copied;
}

void AppendBytes(OutputBuffer& out, const char* bytes, std::size_t count) {
    // Relies on length never exceeding the array: the unsigned subtraction would wrap to a huge
    // room.
    const std::size_t room = sizeof out.bytes - out.length;
    const std::size_t copied = count < room ? count : room;
    std::memcpy(out.bytes + out.length, bytes, copied);
    out.length += copied;
}
