/*
 * Reads the new code with readSecretLine and, only when standard input is a terminal, reads it a
 * second time and compares the two. It then applies the keypad rule, and each failure prints its
 * reason and wipes the code.
 */
#include "newkeypadcode.h"

#include <algorithm>
#include <cstdio>

#include "keypadcode.h"
#include "secretinput.h"

namespace {

void wipe(std::string* text) {
  // Zeroes the characters in place before clearing, so the text does not stay in the string's
  // buffer.
  std::fill(text->begin(), text->end(), '\0');
  text->clear();
}

}  // namespace

bool readNewKeypadCode(const NewKeypadCodeWords& words, std::string* out) {
  const bool tty = secretInputIsTerminal();
  std::string again;
  bool ok = false;
  if (!readSecretLine(words.prompt, out)) {
    std::fprintf(stderr, "no %s given\n", words.noun);
  } else if (tty && (!readSecretLine((std::string("The same ") + words.noun + " again: ").c_str(), &again) ||
                     again != *out)) {
    std::fprintf(stderr, "the two %ss differ; nothing was changed\n", words.noun);
  } else if (!isKeypadCode(*out)) {
    std::fprintf(stderr, "a %s is 4 to 32 decimal digits; nothing was changed\n", words.noun);
  } else {
    ok = true;
  }
  wipe(&again);
  // *out keeps the code only when every check passed.
  if (!ok) wipe(out);
  return ok;
}
