#include "r7zzdirector.h"

#include <QDir>

#include "gumainstack.h"

r7zzDirector::r7zzDirector(QObject* parent, const QString& appTitle_, const QPixmap& productLogo_,
                           const QString& appName_)
    : QObject(parent),
      appTitle(appTitle_),
      productLogo(productLogo_),
      userLevelName(QStringLiteral("END USER")),
      appName(appName_),
      workingFolder(QDir::currentPath()),
      targetFile(QStringLiteral("--------")) {
  // The main window stack that holds the page container; null when the
  // parent is something else (as in tests).
  mainStack = qobject_cast<guMainStack*>(parent);
}

r7zzDirector::~r7zzDirector() { logCloseIfOpen(); }
