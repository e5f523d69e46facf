#pragma once
// User levels and login.
//
// Four levels: 0 "END USER", 1 "OEM USER", 2 "SERVICE USER", 3 "PROD USER".
// The level starts at 0 and is kept for the life of the process only.
#include <QString>
#include <functional>

enum UserLevelE { userLevelEnd = 0, userLevelOem = 1, userLevelService = 2, userLevelProd = 3 };

// The current level, 0 to 3.
int userLevelGet();

// Login with a choice 1..4 (END, OEM, SERVICE, PROD USER); the level reached
// is choice - 1.
// - Choice 1 needs no password and is always accepted.
// - Choices 2 and 3 accept exactly the level's access code
//   (r7zzaccesscode.h); choice 4 whatever checkProdPassword of the
//   production library accepts (prodLibraryPath()).
// - entryConfirmed false means the user cancelled the password entry: the
//   text is not tried as a code and the login is refused at once.
// - Any other choice is refused.
// An accepted login that moves to another level sets the changed flag. A
// refused login changes nothing; a refused code (wrong code or refused by
// the production library) is answered only after a short pause that grows
// with each refusal in a row.
bool userLevelLogin(int choice, const char* password, bool entryConfirmed = true);

// Level 0 and the changed flag cleared.
void userLevelReset();

int userLevelChangedGet();
void userLevelChangedClr();

// The level's name as shown and compared by the controller ("END USER" ..
// "PROD USER"); empty for a level outside 0..3.
QString userLevelName(int level);

// Absolute path of the production library in the program's own folder. It
// is never searched for through the library search path.
QString prodLibraryPath();

// The production library, loaded (the handle) or null when it cannot be.
// It is never unloaded.
void* prodLibraryOpen();

// For tests: use this library file in place of prodLibraryPath() (empty
// restores the default), and replace the pause after a refused code.
void userLevelProdLibrarySet(const QString& path);
void userLevelBackoffHookSet(std::function<void(int ms)> hook);
