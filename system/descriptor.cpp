#include "system/descriptor.h"

#include <unistd.h>

#include <cerrno>

Descriptor::~Descriptor() { Close(); }

void Descriptor::Reset(int value) {
    Close();
    value_ = value;
}

// Never retried: after EINTR the descriptor is gone all the same, and may already be reused.
int Descriptor::Close() {
    if (value_ < 0) return 0;
    const int closing = value_;
    value_ = -1;
    return close(closing) == 0 || errno == EINTR ? 0 : errno;
}
