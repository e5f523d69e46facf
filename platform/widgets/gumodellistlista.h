#pragma once
// Choice list page of the operator program (see Modellist).
#include "modellist.h"

class guModellistListA : public Modellist {
  Q_OBJECT
 public:
  explicit guModellistListA(QWidget* parent = nullptr);
};
