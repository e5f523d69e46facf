#pragma once
// Base of the legal information page; the product's page builds the
// contents.
#include "plainpage.h"

class r7zzLegalInfo : public PlainPage {
  Q_OBJECT

 public:
  explicit r7zzLegalInfo(QWidget* parent);
  ~r7zzLegalInfo() override;
};
