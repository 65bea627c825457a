#include "console/terminal/keyboard_protocol.h"

const char* KeyboardProtocol::Start() {
    if (asked_ || leaving_) return "";
    asked_ = true;
    return kKeyboardQuery;
}

const char* KeyboardProtocol::OnReply(TerminalReply reply) {
    // Answers to a query never sent, or coming after the device attributes, are not ours.
    if (!asked_ || answered_) return "";
    if (reply == TerminalReply::kDeviceAttributes) {
        answered_ = true;
    } else if (reply == TerminalReply::kKeyboardFlags && !speaks_) {
        speaks_ = true;
        return Resume();
    }
    return "";
}

const char* KeyboardProtocol::Suspend() {
    if (!pushed_) return "";
    pushed_ = false;
    return kKeyboardPop;
}

const char* KeyboardProtocol::Resume() {
    if (!speaks_ || pushed_ || leaving_) return "";
    pushed_ = true;
    return kKeyboardPush;
}

const char* KeyboardProtocol::Leave() {
    leaving_ = true;
    return Suspend();
}

bool KeyboardProtocol::AwaitingAnswer() const { return asked_ && !answered_; }

bool KeyboardProtocol::InForce() const { return pushed_; }

bool KeyboardAnswerMayStartWith(const std::uint8_t* bytes, int length) {
    // Both answers are CSI ? <digits and separators> <final>: the flags end in u, the attributes in c.
    int at = length >= 2 && bytes[0] == 0x1B && bytes[1] == 0x1B ? 1 : 0;
    if (at >= length || bytes[at] != 0x1B) return false;
    if (++at < length && bytes[at] != '[') return false;
    if (++at < length && bytes[at] != '?') return false;
    for (++at; at < length; ++at) {
        if ((bytes[at] < '0' || bytes[at] > '9') && bytes[at] != ';' && bytes[at] != ':') return false;
    }
    return true;
}

bool KeyboardProtocol::Asked() const { return asked_; }
