#pragma once
// The new code of a command that sets one (an access code, the production
// password), read from standard input: once from a pipe or a file, twice
// without echo on a terminal, where a typo would otherwise store a code that
// nobody knows. It must be a keypad code (keypadcode.h), the only kind the
// tool's login can take.
#include <string>

// What the command calls the code in its messages: "code", "password".
// The prompt of the first entry names it in full ("New access code: ").
struct NewKeypadCodeWords {
  const char* prompt;
  const char* noun;
};

// True with the code in *out. False, *out empty, after telling standard
// error why: nothing given, two entries that differ, or no keypad code;
// the command then changes nothing.
bool readNewKeypadCode(const NewKeypadCodeWords& words, std::string* out);
