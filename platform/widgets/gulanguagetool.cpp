/*
 * Relabels objects from dynamic properties holding text ids: for each id property present, the id
 * is translated in the context named by the context property and written into the first writable
 * declared property from a fixed list. guLanguageEventFilter runs this on LanguageChange and
 * whenever one of these dynamic properties changes, and reports whether anything was written.
 */
#include "gulanguagetool.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaProperty>
#include <QVariant>

namespace {

// Writes text into the first of the named properties that o declares.
bool writeFirst(QObject* o, std::initializer_list<const char*> names, const QString& text) {
  // Only properties declared in the meta-object count; a dynamic property of the same name is
  // never written. Returns whether the write succeeded.
  const QMetaObject* mo = o->metaObject();
  for (const char* name : names) {
    int index = mo->indexOfProperty(name);
    if (index >= 0 && mo->property(index).isWritable()) return mo->property(index).write(o, text);
  }
  return false;
}

QString translated(QObject* o, const char* idProperty) {
  QVariant id = o->property(idProperty);
  if (!id.isValid()) return QString();
  // Without a context property the context is empty.
  QByteArray context = o->property(guLanguageTool::contextProperty).toString().toUtf8();
  QByteArray key = id.toString().toUtf8();
  // An empty id gives an empty string, which retranslate still writes, clearing the text.
  if (key.isEmpty()) return QString();
  return QCoreApplication::translate(context.constData(), key.constData());
}

bool isOurs(const QByteArray& name) {
  return name == guLanguageTool::textIdProperty || name == guLanguageTool::titleIdProperty ||
         name == guLanguageTool::toolTipIdProperty || name == guLanguageTool::placeholderIdProperty ||
         name == guLanguageTool::contextProperty;
}

}  // namespace

guLanguageTool::guLanguageTool(QObject* parent) : QObject(parent) {}

guLanguageTool::~guLanguageTool() = default;

bool guLanguageTool::retranslate(QObject* o) {
  if (o == nullptr) return false;
  bool wrote = false;
  if (o->property(textIdProperty).isValid()) {
    // A text id goes to text, else title, else windowTitle, whichever the object declares first.
    wrote |= writeFirst(o, {"text", "title", "windowTitle"}, translated(o, textIdProperty));
  }
  if (o->property(titleIdProperty).isValid()) {
    wrote |= writeFirst(o, {"windowTitle", "title"}, translated(o, titleIdProperty));
  }
  if (o->property(toolTipIdProperty).isValid()) {
    wrote |= writeFirst(o, {"toolTip"}, translated(o, toolTipIdProperty));
  }
  if (o->property(placeholderIdProperty).isValid()) {
    wrote |= writeFirst(o, {"placeholderText"}, translated(o, placeholderIdProperty));
  }
  return wrote;
}

bool guLanguageTool::guLanguageEventFilter(QObject* watched, QEvent* event) {
  if (watched == nullptr || event == nullptr) return false;
  // Returns whether a property was written.
  if (event->type() == QEvent::LanguageChange) return retranslate(watched);
  if (event->type() == QEvent::DynamicPropertyChange) {
    auto* change = static_cast<QDynamicPropertyChangeEvent*>(event);
    if (isOurs(change->propertyName())) return retranslate(watched);
  }
  return false;
}
