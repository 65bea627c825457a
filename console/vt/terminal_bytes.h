#pragma once

// Bytes on their way to the terminal: capability strings, formatted and appended without ever
// running past the end of a buffer.

#include <cstddef>

// An update put together whole, so that it goes out in one write.
struct OutputBuffer {
    char bytes[65536];
    std::size_t length;
};

// A short sequence put together before it is sent, so that ways of doing one thing can be
// compared by length. Room for a pen change made of five long terminfo strings.
struct ControlText {
    char bytes[512];
    int length;
};

// The bytes `capability` sends. Padding delays ("$<5>", "$<2*/>": terminfo(5), "Types of Capabilities")
// are dropped throughout: they only pace slow serial lines.
int CapabilityLength(const char* capability);
void AppendCapability(ControlText& text, const char* capability);
void AppendCapability(OutputBuffer& out, const char* capability);

void AppendBytes(ControlText& text, const char* bytes, int count);
void AppendBytes(OutputBuffer& out, const char* bytes, std::size_t count);

// The cost, in bytes, of a way the terminal does not offer: more than any way it does.
inline constexpr int kImpossibleCost = 1 << 20;
