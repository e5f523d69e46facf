#pragma once
// Crash detection page of a program set: the acoustic-emission crash
// channel (sub-index 10), rows 0-6 as every AE monitor page
// (r7ktparamaemon.h): software gain, crash threshold, the three output
// properties, filter value and minimum on time. It has no zeroing rows and
// reads and writes nothing of the gap channel.
#include "r7ktparamaemon.h"

class r7ktParamCra : public r7ktParamAeMon {
  Q_OBJECT

 public:
  // notEndUser: the user is above the end-user level (the output rows are
  // his to change).
  r7ktParamCra(bool canEdit, bool notEndUser, bool initialPending, int setNo, int pageKind = 0,
               QWidget* parent = nullptr);
  ~r7ktParamCra() override;
};
