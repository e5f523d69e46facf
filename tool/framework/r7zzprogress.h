#pragma once
// The application's progress dialog for long device operations.
//
// progressSet and progressCanceled are plain functions so that the loader
// and update code can take them as function pointers.
#include <QString>

class QProgressDialog;

// Makes dialog the current progress dialog (the last registration wins) and
// gives it the program's style sheet. A wait cursor still shown for the
// previous dialog is taken back. A registered dialog that is destroyed
// counts as none.
void progressDialogRegister(QProgressDialog* dialog);

// Shows percent on the current dialog (clamped to 100). 0 and 1 show a wait
// cursor, 2 and more take it back; a negative percent resets (hides) the
// dialog. Only the wait cursor pushed here is ever taken back: override
// cursors of other code stay.
//
// The values from the first to a negative one are one run: the dialog
// comes up with the first and stays up, also at 100 (each step of a run
// may end there), until the negative one. Once its cancel button was
// pressed it stays hidden, and progressCanceled stays true, until then.
void progressSet(int percent);

// Starts a run as progressSet(0) does, with a busy bar in place of a
// percent and no cancel button: a step whose length is not known and that
// cannot be stopped. The next percent of the run gives the bar its range
// back (a caller that wants Abort then sets the button's text again).
void progressBusy();

// Whether the cancel button of the current dialog was pressed; false when
// none is registered.
bool progressCanceled();

// The style sheet that progressDialogRegister gives the dialog, made from
// the palette.
QString progressStyleSheet();
