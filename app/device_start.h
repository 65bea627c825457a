#pragma once

// Starts the system's device for the form and runs it: the line mode where `line_mode` asks for
// it (and, on a Unix terminal that cannot show the form, where the terminal needs it), else the
// full-screen form. Each system has its own (device_start_posix.cpp, device_start_windows.cpp),
// which the build picks. Returns only when the device could not be opened, saying why.

struct DeviceRefusal {
    const char* error;       // one line
    bool by_form;            // the full-screen form's device refused, not the line mode's
    bool input_is_terminal;  // standard input is a terminal (else answers may come from a file)
};

DeviceRefusal StartDeviceAndRunForm(bool line_mode);
