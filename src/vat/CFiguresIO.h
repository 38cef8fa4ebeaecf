#pragma once
// The figures reader in the windows: TFiguresReader (CFiguresReader, in the core) whose figure
// messages go to the panel and label the caller gives, the panel's hint taking the message after
// "[ERROR]" or "[WARNING]" and the label coloured red or orange, and whose sheet names fill a combo.

#include "vat/CFiguresReader.h"

class QComboBox;
class QLabel;
class QWidget;

class TFiguresIO : public TFiguresReader {
public:
  using TFiguresReader::ReadCSVFigure;
  using TFiguresReader::ReadXLSFigure;
  using TFiguresReader::SetDataHint;
  using TFiguresReader::TFiguresReader;

  // Reads and checks figure AIndex of the current text file.
  void ReadCSVFigure(int AIndex, int ADigits, bool ACanBeNull, const QString &ANullHint, QWidget *AHintPanel,
                     QLabel *AIndicator);
  // Reads and checks figure AIndex of the current workbook from sheet ASheet, cell ACell.
  void ReadXLSFigure(int AIndex, int ADigits, bool ACanBeNull, const QString &ANullHint, QWidget *AHintPanel,
                     QLabel *AIndicator, const QString &ASheet, const QString &ACell);
  // Records an error or a warning for a figure: its panel's hint and its label's colour.
  void SetDataHint(int AIndex, const QString &AHint, QWidget *AHintPanel, QLabel *AIndicator, bool IsError);
  // Adds the current workbook's sheet names to the combo box (the caller clears it).
  void XLS_GetSheetNames(QComboBox *ASheetCombo) const;

  // A figure's message shown on a panel's hint and a label's colour (either may be null).
  static TFiguresHint ShowOn(QWidget *AHintPanel, QLabel *AIndicator);
};
