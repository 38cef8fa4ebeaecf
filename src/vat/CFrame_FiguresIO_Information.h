#pragma once
// The information line of the figures windows: a text with a green, orange or red mark at its left.
// Green carries instructions, orange a figure's warning and red a figure's error.

#include <QWidget>

class QLabel;
class TImage;
class TPanel;

enum TFrame_FiguresIO_Information_Color { fficGreen = 0, fficOrange = 1, fficRed = 2 };

class TFrame_FiguresIO_Information : public QWidget {
  Q_OBJECT
public:
  explicit TFrame_FiguresIO_Information(QWidget *AOwner = nullptr, const QString &AName = {});

  // No mark and no text.
  void Clear();
  // Shows only the mark of AColor, beside AInformation (plain text; "\r" breaks the line).
  void SetInformation(const QString &AInformation, TFrame_FiguresIO_Information_Color AColor);

  TPanel *InformationPanel;
  TImage *ImageGreen;
  TImage *ImageOrange;
  TImage *ImageRed;
  QLabel *Information;
};
