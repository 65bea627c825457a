#pragma once

// One whole run: shows the form, takes the answers, saves the record and ends the program.
[[noreturn]] void RunApplicationForm();
