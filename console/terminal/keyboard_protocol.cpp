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

bool KeyboardProtocolInForce(const KeyboardProtocol& protocol) { return protocol.pushed; }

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
