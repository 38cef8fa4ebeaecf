#pragma once
// Reading and checking the nine box figures of a VAT return into the return frame: which boxes may
// be missing and what then happens to them, how boxes 3 and 5 are calculated or compared with the
// others, and the legend of errors and warnings. Whatever is found stays in the frame's reader
// (output texts, error and warning sets, hints on the box panels, colours of the box labels) and
// shows in its amounts; nothing here raises for a bad figure or shows a message box.
//
// The figures come from the file the frame's reader holds (SetInputFile): a text file or a
// workbook, in which case each box's sheet and cell are taken from the frame's controls.

#include <QString>

class TFrame_FiguresIO_Indicators;
class TFrame_VAT100;

// Reads and checks the nine boxes from the reader's current file, by the type of AFileName (a
// workbook, or otherwise a text file), then sets the legend. True when no box is in error.
bool VAT_ReadFigures(TFrame_VAT100 &AFrame, TFrame_FiguresIO_Indicators &AIndicators, const QString &AFileName);
// The nine boxes from the current text file or workbook, checked, then shown; True when no box is
// in error.
bool VAT_ReadCSVFigures(TFrame_VAT100 &AFrame);
bool VAT_ReadXLSFigures(TFrame_VAT100 &AFrame);
// Calculates boxes 3 and 5 when they are missing, and checks them against boxes 1, 2 and 4.
void VAT_CheckCalculatedBoxes(TFrame_VAT100 &AFrame);
