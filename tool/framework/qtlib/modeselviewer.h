#pragma once
// Base of the mode-selection page: an editing flag and the page's
// operations, all placeholders that the product's page overrides.
#include <QModelIndex>
#include <QtGlobal>

#include "plainpage.h"

class ModeSelViewer : public PlainPage {
  Q_OBJECT

 public:
  ModeSelViewer(bool editing, int pageKind, QWidget* parent);
  ~ModeSelViewer() override;

  virtual void applyModeSel(bool save);
  virtual bool isManualMode();
  virtual void setManualMode(bool manual);
  // ids: the 8 set ids of the device.
  virtual void setSetIds(quint16* ids);
  virtual quint16 currentSetNo();

 public slots:
  virtual void enterModeSel(bool enableSign = false);
  virtual void leaveModeSel(bool enableSign = false);
  virtual void setSetNo(const QModelIndex& index);

 protected slots:
  virtual void getIndex(QModelIndex id);
  virtual void ButtonClicked();

 public:
  virtual void fillModeSelMenu();

  bool flagGet() const { return m_editing; }
  // Sets the editing flag; returns the previous value.
  bool flagSet(bool editing);

 private:
  bool m_editing = false;
};
