#pragma once

// A POSIX file descriptor closed when its owner goes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int value) : value_(value) {}
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    bool Valid() const { return value_ >= 0; }
    int Get() const { return value_; }
    void Reset(int value);
    // Closes it now: 0, or the error code of the close.
    int Close();

private:
    int value_ = -1;
};
