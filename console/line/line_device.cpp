#include "console/line/line_device.h"

#include "console/console.h"

ConsoleKey LineDevice::WaitForKey(const ConsoleView& view) {
    NameField(view);
    for (;;) {
        TakeSignals(view);
        if (BreakPending()) return {ConsoleKeyKind::kBreak, 0};
        ConsoleKey key{};
        if (TakeKey(key, view)) {
            if (key.kind != ConsoleKeyKind::kSuspend) return key;
            Suspend(view);
            continue;
        }
        if (DecodeNext()) continue;
        if (end_of_input_) {
            if (TakeEndOfInput()) continue;
            return {ConsoleKeyKind::kBreak, 0};
        }
        if (ReadWaiting()) continue;
        // Nothing is waiting: the answer line as it stands, in one write.
        transcript_.Show(view, Typed(), out_);
        Flush();
        WaitForInput();
    }
}

bool LineDevice::BreakPending() {
    if (BreakArrived()) transcript_.NoteBreak();
    return transcript_.Broke();
}

void LineDevice::Bell() {
    // Answers from a file hear nothing: the notice beside the answer says it.
    transcript_.Refused(Typed(), out_);
    outcome_.Rang();
}

void LineDevice::KeyIgnored() { transcript_.Refused(Typed(), out_); }

void LineDevice::Announce(std::string_view sentence, const ConsoleView& view) {
    transcript_.Announce(sentence, view, out_);
    Flush();
}

void LineDevice::Leave(std::uint8_t, const ConsoleView& view, std::string_view line_after) {
    transcript_.Close(view, line_after, out_);
    Flush();
    GiveBack();
}

void LineDevice::NameField(const ConsoleView& view) {
    // The last field's answer first, with the notice the keys before Enter left.
    transcript_.Show(view, false, out_);
    switch (outcome_.Next(view)) {
        case KeyResult::kUnheeded: transcript_.Refused(Typed(), out_); break;
        case KeyResult::kTaken: transcript_.Taken(); break;
        case KeyResult::kNone: break;
    }
    Flush();
}

bool LineDevice::TakeKey(ConsoleKey& key, const ConsoleView& view) {
    if (!pending_.Take(key)) return false;
    // As in readline: Ctrl-D deletes the character under the cursor, and on an empty answer quits
    // as Esc does, which screen readers keep for themselves.
    if (Typed() && key == Ordinary(kLineQuitKey)) {
        key = transcript_.AnswerEmpty(view) ? Ordinary(kKeyEscape) : Extended(kKeyDelete);
    }
    if (key.kind == ConsoleKeyKind::kBreak) transcript_.NoteBreak();
    outcome_.Handed(key, view);
    return true;
}

bool LineDevice::TakeEndOfInput() {
    if (Typed()) {
        // A terminal that is gone.
        transcript_.NoteBreak();
        return false;
    }
    if (!input_ended_) {
        input_ended_ = true;
        // A person's end of input (Ctrl-D in an Emacs buffer) quits as the Esc key does.
        if (QuitsAtEndOfInput()) {
            pending_.Room()[0] = Ordinary(kKeyEscape);
            pending_.Made(1);
        } else {
            pending_.Made(lines_.End(pending_.Room()));
        }
        return true;
    }
    transcript_.NoteEndOfAnswers();
    return false;
}

void LineDevice::Start() {
    ConsoleResetModel(0x07);
    ConsoleAttachDevice(this);
    transcript_.Open(out_);
    Flush();
}
