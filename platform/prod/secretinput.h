#pragma once
// One line of secret text (a password, an access code) from standard input,
// for the small commands that set them.
#include <string>

// True when standard input is a terminal.
bool secretInputIsTerminal();

// Reads one line into out (without its line end). On a terminal, prompt
// goes to standard error first and the typed text is not echoed. False at
// the end of input with nothing read.
bool readSecretLine(const char* prompt, std::string* out);
