#pragma once
// A window's remembered position and size in the settings file, in the section named after the
// window (its objectName). Overloads of the settings-file routines that take the window itself.

#include "records/CShared_INI.h"

class QWidget;

// Restore: a missing or malformed value restores nothing.
void RestoreFormPosition(QWidget *AForm);
void RestoreFormSize(QWidget *AForm);
// Store: only in the normal window state, so a maximised or minimised window keeps the
// placement of its last normal state.
void SaveFormPosition(QWidget *AForm);
void SaveFormSize(QWidget *AForm);
// The two values the save routines would write, added to AValues for a save of several settings
// together (nothing in a state that is not normal).
void AddFormPlacement(QWidget *AForm, QList<TIniValue> &AValues);
