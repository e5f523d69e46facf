#include "r7zzdirector.h"

#include <QDir>

r7zzDirector::r7zzDirector(QObject* parent, const QString& appTitle_, const QPixmap& productLogo_,
                           const QString& appName_)
    : QObject(parent),
      appTitle(appTitle_),
      productLogo(productLogo_),
      userLevelName(QStringLiteral("END USER")),
      appName(appName_),
      workingFolder(QDir::currentPath()),
      targetFile(QStringLiteral("--------")) {}

r7zzDirector::~r7zzDirector() { logCloseIfOpen(); }
