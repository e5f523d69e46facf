// User list of the controller: choosing a user level, with its access code
// typed on the numeric keypad.
#include "gumainstack.h"
#include "gumodellistlista.h"
#include "guplainpagescontainer.h"
#include "gustatusbar.h"
#include "keypadcode.h"
#include "r7zzdirector.h"
#include "r7zzmenuutils.h"
#include "r7zzuserlevel.h"

namespace {

// Level names by radio row of the user list; row i is level i.
const char* const levelNames[] = {"END USER", "OEM USER", "SERVICE USER", "PROD USER"};

// The radio row of a level name; any other name counts as END USER.
int levelRow(const QString& name) {
  for (int i = 0; i < 4; ++i)
    if (name == QLatin1String(levelNames[i])) return i;
  return 0;
}

}  // namespace

void r7zzDirector::userListMenu(const QModelIndex& index) {
  if (!index.isValid() || index.column() != 1) return;
  const int row = index.row();
  const int level = row >= 1 && row <= 3 ? row : 0;
  const QString chosen = QLatin1String(levelNames[level]);
  if (chosen == userLevelName) return;

  guStatusBar* statusBar = nullptr;
  if (guPlainPagesContainer* c = menuContainer(*this)) statusBar = c->statusBar();

  if (level == userLevelEnd) {
    // Moving down to END USER needs no code.
    userLevelLogin(1, nullptr);
    userLevelName = chosen;
    if (statusBar) statusBar->updateBottomLabel(userLevelName);
    return;
  }

  bool confirmed = false;
  QWidget* parent = currentPage();
  if (!parent) parent = mainStack;
  const QString code = menuKeyboardEntry(parent, 1, tr("ST_PASSWORD"), QString(), QLatin1String(kKeypadCodePattern),
                                         true, &confirmed);
  // A cancelled entry is no code: nothing is tried.
  const bool accepted = confirmed && userLevelLogin(level + 1, code.toLatin1().constData(), true);
  if (accepted) {
    userLevelName = chosen;
    if (statusBar) statusBar->updateBottomLabel(userLevelName);
    return;
  }
  // Refused: the mark goes back to the current level, without a message.
  if (userList) userList->selectRadio(levelRow(userLevelName));
}
