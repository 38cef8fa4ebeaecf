#pragma once
// The base dialog: a title with guidance and help icons, a grey information line, a framed
// content area in which each descendant places its controls, and Ok and Cancel at the bottom
// right. It cannot be resized, maximised or minimised.

#include "framework/CForm.h"

class QLabel;
class QPushButton;
class TImage;
class TPanel;

class TFormStyle_Dialog1 : public TForm {
  Q_OBJECT
public:
  explicit TFormStyle_Dialog1(QWidget *AOwner);

  TPanel *Dialog1LabelTitlePanel;
  QLabel *Dialog1LabelTitle;
  TImage *Dialog1LabelTitleHelp;
  TImage *Dialog1LabelTitleGuidance;
  QLabel *Dialog1LabelInformation;
  TPanel *Dialog1ContentPanel;
  TPanel *Dialog1ContentDetailsSeperator;
  QLabel *Dialog1ContentDetailsLabel;
  TPanel *Dialog1ContentDetailsPanel;
  TPanel *Dialog1ButtonPanel;
  QPushButton *Dialog1ButtonCancel;
  QPushButton *Dialog1ButtonOk;

protected:
  void FormCreate() override;
  void showEvent(QShowEvent *AEvent) override;
};

// The fixed hints of the title's guidance and help icons.
extern const QString KGuidanceImageHint;
extern const QString KHelpImageHint;
