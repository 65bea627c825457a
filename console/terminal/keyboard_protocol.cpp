#include "console/terminal/keyboard_protocol.h"

const char* KeyboardProtocolStart(KeyboardProtocol& protocol) {
    if (protocol.asked || protocol.leaving) return "";
    protocol.asked = true;
    return kKeyboardQuery;
}

const char* KeyboardProtocolOnReply(KeyboardProtocol& protocol, TerminalReply reply) {
    // Answers to a query never sent, or coming after the device attributes, are not ours.
    if (!protocol.asked || protocol.answered) return "";
    if (reply == TerminalReply::DeviceAttributes) {
        protocol.answered = true;
    } else if (reply == TerminalReply::KeyboardFlags && !protocol.speaks) {
        protocol.speaks = true;
        return KeyboardProtocolResume(protocol);
    }
    return "";
}

const char* KeyboardProtocolSuspend(KeyboardProtocol& protocol) {
    if (!protocol.pushed) return "";
    protocol.pushed = false;
    return kKeyboardPop;
}

const char* KeyboardProtocolResume(KeyboardProtocol& protocol) {
    if (!protocol.speaks || protocol.pushed || protocol.leaving) return "";
    protocol.pushed = true;
    return kKeyboardPush;
}

const char* KeyboardProtocolLeave(KeyboardProtocol& protocol) {
    protocol.leaving = true;
    return KeyboardProtocolSuspend(protocol);
}

bool KeyboardProtocolAwaitingAnswer(const KeyboardProtocol& protocol) { return protocol.asked && !protocol.answered; }
