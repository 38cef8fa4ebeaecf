#pragma once
// The base window: resizable, a title strip, an information line, a scrolling content area and
// Ok and Close at the bottom right; centred on its owner, and optionally remembering its position
// and size in the settings file (section = the window's objectName).

#include "framework/CForm.h"

#include <QScrollArea>

class QLabel;
class QPushButton;
class TImage;
class TPanel;

// The content's scroll box: each wheel event scrolls exactly one step, whatever its size.
class TScrollBox : public QScrollArea {
public:
  explicit TScrollBox(QWidget *AParent = nullptr);

protected:
  void wheelEvent(QWheelEvent *AEvent) override;
};

class TFormStyle_Form1 : public TForm {
  Q_OBJECT
public:
  // ASavePosition, ASaveSize: whether the position and the size are restored when the window is
  // created and stored when it closes. AOwner must be a window: the window is centred on it.
  TFormStyle_Form1(QWidget *AOwner, bool ASavePosition, bool ASaveSize);

  TPanel *Form1LabelTitlePanel;
  QLabel *Form1LabelTitleLeft;
  QLabel *Form1LabelTitleRight;
  TImage *Form1LabelTitleGuidance;
  TImage *Form1LabelTitleHelp;
  TPanel *Form1LabelInformationPanel;
  QLabel *Form1LabelInformationLeft;
  QLabel *Form1LabelInformationRight;
  TPanel *Form1ContentPanel;
  TScrollBox *Form1ContentScrollBox;
  TPanel *Form1ContentDetailsSeperator;
  TPanel *Form1ContentDetailsLabelPanel;
  QLabel *Form1ContentDetailsLabelLeft;
  QLabel *Form1ContentDetailsLabelRight;
  TPanel *Form1ContentDetailsPanel;
  TPanel *Form1ButtonPanel;
  QPushButton *Form1ButtonClose;
  QPushButton *Form1ButtonOk;

protected:
  void FormCreate() override;
  void FormClose() override;

private:
  bool FSavePosition;
  bool FSaveSize;
};
