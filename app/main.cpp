#include "app/application_form.h"

int main() { RunApplicationForm(); }
